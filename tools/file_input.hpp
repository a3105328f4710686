// SPDX-License-Identifier: MIT
// Reading a module file into memory, apart from decoding it: one read of at most
// MODULE_FILE_LIMIT bytes, so that every later stage works on the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mcn::tools {

// The most bytes a module file may have; a longer file is refused before it is read.
inline constexpr std::size_t MODULE_FILE_LIMIT = std::size_t{16} << 20;

// Reads a module file (`path` in UTF-8; "-" is standard input) once: the magic is checked
// in its first bytes, then at most MODULE_FILE_LIMIT bytes are read. A FIFO is waited on
// a few seconds for its writer's first bytes and as long again after each byte, never for
// ever; standard input blocks as the caller set it up. False with `error` set, and
// `bytes` empty, when that fails.
bool read_module_file(const std::string& path, std::vector<unsigned char>& bytes,
                      std::string& error);

}  // namespace mcn::tools
