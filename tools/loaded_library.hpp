// A dynamic library opened with the platform loader (dlopen or LoadLibrary), for the tools
// and the host tests.
#pragma once

#include <string>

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

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace mcn::tools
