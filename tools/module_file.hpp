// Header checks of a library file before it is handed to the platform loader.
//
// Each check reads only the bytes it is given and answers with an empty text when every
// header and every region the loader maps lies inside the file, or with the reason why not.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace mcn::tools {

// An x86-64 ELF shared object: header, program headers, section headers and every segment's
// file range inside `file`.
std::string check_elf_library(std::span<const unsigned char> file);
// An x86-64 PE image (PE32+): DOS and NT headers, section table and every section's raw
// data inside `file`.
std::string check_pe_library(std::span<const unsigned char> file);

// Reads a whole file of at most `limit` bytes; false with `error` set when that fails.
bool read_file(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);

}  // namespace mcn::tools
