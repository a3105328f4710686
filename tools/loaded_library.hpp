// SPDX-License-Identifier: MIT
// A dynamic library opened with the platform loader (dlopen or LoadLibrary), for the tools
// and the host tests.
//
// Before the loader sees a file, its headers are checked against the file's size: a
// truncated library would otherwise be mapped with pages beyond the end of the file, and
// touching them ends the process instead of failing the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/module_image.hpp"

namespace mcn::tools {

class loaded_library {
 public:
  // Opens `path`; on failure ok() is false and error() says why.
  explicit loaded_library(const std::string& path);
  // Loads exactly `bytes` (a file already read and checked, named `name` in errors) from a
  // private copy that nothing else can change: a sealed memory file, or an exclusively
  // created temporary file that is removed again.
  loaded_library(std::span<const unsigned char> bytes, const std::string& name);
  ~loaded_library();
  loaded_library(const loaded_library&) = delete;
  loaded_library& operator=(const loaded_library&) = delete;

  // True where the platform loader takes PE files, false where it takes ELF files.
  static bool loads_pe();
  // The machine whose modules the platform loader takes: this program's.
  static image::machine machine();

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The address of an exported symbol, or nullptr.
  void* symbol(const char* name) const;
  // The address of an export by ordinal; nullptr where the platform has no ordinals.
  void* ordinal(unsigned number) const;

  // The address the library's image is counted from (its load bias or image base).
  std::uintptr_t base() const { return base_; }
  // True when all `size` bytes at `address` lie in readable memory of this library.
  bool contains(std::uintptr_t address, std::size_t size) const;
  // True when `address` lies in executable memory of this library.
  bool contains_code(std::uintptr_t address) const;

 private:
  struct segment {
    std::uintptr_t start;
    std::uintptr_t end;  // one past the last byte
    bool readable;
    bool executable;
  };
  // Reads `file` and checks its container for this platform's loader; false with error_
  // set (naming `path`) when the loader must not see it.
  bool file_is_sound(const std::string& file, const std::string& path);
  void find_segments();

  void* handle_ = nullptr;
  std::string private_copy_;  // a temporary file to remove after unloading, if any
  void* guard_ = nullptr;     // Windows: the copy held open against writers while loaded
  std::string error_;
  std::uintptr_t base_ = 0;
  std::vector<segment> segments_;
};

}  // namespace mcn::tools
