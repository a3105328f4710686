#include "tools/file_input.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/module_image.hpp"

namespace mcn::tools {
namespace {

constexpr std::size_t READ_CHUNK = std::size_t{1} << 16;

// A path given in UTF-8, as the platform's file functions take it (wide on Windows).
std::filesystem::path native_path(const std::string& utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::exception&) {
    return std::filesystem::path(utf8);  // not UTF-8: the bytes as the system takes them
  }
}

}  // namespace

bool read_module_file(const std::string& path, std::vector<unsigned char>& bytes,
                      std::string& error) {
  bytes.clear();
  const std::filesystem::path file_path = native_path(path);
  std::error_code ec;
  if (std::filesystem::is_directory(file_path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::ifstream file(file_path, std::ios::binary);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The magic first, then the size, then the rest, never more than a module can be.
  std::vector<char> chunk(READ_CHUNK);
  for (;;) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() == got) {
      if (!image::has_module_magic(bytes)) {
        error = path + ": not an ELF or PE file";
        break;
      }
      const auto size = std::filesystem::file_size(file_path, ec);
      if (!ec && size > MODULE_FILE_LIMIT) {
        error = path + ": file too large for a module (" + std::to_string(size) +
                " bytes, at most " + std::to_string(MODULE_FILE_LIMIT) + ")";
        break;
      }
    }
    if (bytes.size() > MODULE_FILE_LIMIT) {
      error = path + ": file too large for a module (more than " +
              std::to_string(MODULE_FILE_LIMIT) + " bytes)";
      break;
    }
    if (got < chunk.size()) {
      if (file.bad()) {
        error = path + ": read error";
        break;
      }
      return true;
    }
  }
  bytes.clear();
  return false;
}

}  // namespace mcn::tools
