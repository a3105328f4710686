// SPDX-License-Identifier: MIT
// Reading a module file on Windows: a path names a file (named pipes are not files there,
// and opening one never waits for its server), standard input is switched to binary.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/file_input_platform.hpp"

namespace mcn::tools::detail {
namespace {

std::FILE* stream(std::intptr_t handle) { return reinterpret_cast<std::FILE*>(handle); }

// A path given in UTF-8, as the wide file functions take it.
std::filesystem::path native_path(const std::string& utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::exception&) {
    return std::filesystem::path(utf8);  // not UTF-8: the bytes as the system takes them
  }
}

}  // namespace

input_file::~input_file() {
  if (owned_) std::fclose(stream(handle_));
}

bool input_file::open(const std::string& path, std::string& error) {
  if (path == "-") {
    _setmode(_fileno(stdin), _O_BINARY);
    handle_ = reinterpret_cast<std::intptr_t>(stdin);
    return true;
  }
  const std::filesystem::path file_path = native_path(path);
  std::error_code ec;
  if (std::filesystem::is_directory(file_path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::FILE* f = _wfopen(file_path.c_str(), L"rb");
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(f);
  owned_ = true;
  if (std::filesystem::is_regular_file(file_path, ec)) {
    const auto size = std::filesystem::file_size(file_path, ec);
    if (!ec) regular_size_ = static_cast<std::int64_t>(size);
  }
  return true;
}

long input_file::read(unsigned char* buffer, std::size_t size) {
  const std::size_t n = std::fread(buffer, 1, size, stream(handle_));
  if (n == 0 && std::ferror(stream(handle_))) return -1;
  return static_cast<long>(n);
}

}  // namespace mcn::tools::detail
