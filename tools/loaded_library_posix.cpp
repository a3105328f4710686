#include <dlfcn.h>

#include "tools/loaded_library.hpp"

namespace mcn::tools {

loaded_library::loaded_library(const std::string& path) {
  // A bare name would make dlopen search the library path; the tools always mean a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
  }
}

loaded_library::~loaded_library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* loaded_library::symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void* loaded_library::ordinal(unsigned /*number*/) const { return nullptr; }

}  // namespace mcn::tools
