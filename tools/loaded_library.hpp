// A dynamic library opened with the platform loader (dlopen or LoadLibrary), for the tools
// and the host tests.
//
// Before the loader sees a file, its headers are checked against the file's size: a
// truncated library would otherwise be mapped with pages beyond the end of the file, and
// touching them ends the process instead of failing the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mcn::tools {

class loaded_library {
 public:
  // Opens `path`; on failure ok() is false and error() says why.
  explicit loaded_library(const std::string& path);
  ~loaded_library();
  loaded_library(const loaded_library&) = delete;
  loaded_library& operator=(const loaded_library&) = delete;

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
  void find_segments();

  void* handle_ = nullptr;
  std::string error_;
  std::uintptr_t base_ = 0;
  std::vector<segment> segments_;
};

}  // namespace mcn::tools
