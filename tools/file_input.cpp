// SPDX-License-Identifier: MIT
// Reading a module file once, within the size limit, whatever delivers it: a file, a FIFO
// or standard input.
#include "tools/file_input.hpp"

#include "tools/file_input_platform.hpp"
#include "tools/module_magic.hpp"

namespace mcn::tools {
namespace {

constexpr std::size_t READ_CHUNK = std::size_t{1} << 16;

}  // namespace

bool read_module_file(const std::string& path, std::vector<unsigned char>& bytes,
                      std::string& error) {
  bytes.clear();
  detail::input_file file;
  if (!file.open(path, error)) return false;
  // The magic first, then the size, then the rest, never more than a module can be.
  const auto head_is_sound = [&] {
    if (!has_module_magic(bytes)) {
      error = path + ": not an ELF or PE file";
      return false;
    }
    const std::int64_t size = file.regular_size();
    if (size >= 0 && static_cast<std::uint64_t>(size) > MODULE_FILE_LIMIT) {
      error = path + ": file too large for a module (" + std::to_string(size) + " bytes, at most " +
              std::to_string(MODULE_FILE_LIMIT) + ")";
      return false;
    }
    return true;
  };
  bool head_checked = false;
  std::vector<unsigned char> chunk(READ_CHUNK);
  for (;;) {
    const long got = file.read(chunk.data(), chunk.size());
    if (got == detail::READ_IDLE) {
      error = "the writer of FIFO " + path + " sent nothing for " +
              std::to_string(detail::FIFO_WAIT_SECONDS) + " seconds";
      break;
    }
    if (got < 0) {
      error = path + ": read error";
      break;
    }
    if (got == 0) {
      if (head_checked || head_is_sound()) return true;
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (!head_checked && bytes.size() >= MODULE_MAGIC_BYTES) {
      if (!head_is_sound()) break;
      head_checked = true;
    }
    if (bytes.size() > MODULE_FILE_LIMIT) {
      error = path + ": file too large for a module (more than " +
              std::to_string(MODULE_FILE_LIMIT) + " bytes)";
      break;
    }
  }
  bytes.clear();
  return false;
}

}  // namespace mcn::tools
