// SPDX-License-Identifier: MIT
// Writes the generated seeds of the info fuzz target into a folder: the crafted fixtures
// of both kinds (the ELF one also with RELR relocations and with a GNU hash table), their
// hostile variants, and each module file named on the command
// line with truncated copies of it. They are built with the tree (the real modules are build
// results), so the committed corpus stays small.
//
//   info_seeds FOLDER [MODULE...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/module_fixture.hpp"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const unsigned char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The whole file and cuts inside its headers, its middle and its last byte.
void write_with_cuts(const fs::path& folder, const std::string& name,
                     const std::vector<unsigned char>& bytes) {
  write(folder / name, bytes.data(), bytes.size());
  for (const std::size_t cut :
       {std::size_t{64}, std::size_t{400}, bytes.size() / 2, bytes.size() - 1})
    if (cut < bytes.size())
      write(folder / (name + ".cut" + std::to_string(cut)), bytes.data(), cut);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: info_seeds FOLDER [MODULE...]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  using mcn::tests::fixture_kind;
  write_with_cuts(folder, "fixture.so", mcn::tests::build_fixture(fixture_kind::elf).bytes);
  write_with_cuts(folder, "fixture_relr.so",
                  mcn::tests::build_fixture(fixture_kind::elf_relr).bytes);
  write_with_cuts(folder, "fixture.dll", mcn::tests::build_fixture(fixture_kind::pe).bytes);
  write_with_cuts(folder, "fixture_aarch64.so",
                  mcn::tests::build_fixture(fixture_kind::elf_aarch64).bytes);
  write_with_cuts(folder, "fixture_gnu_hash.so",
                  mcn::tests::build_fixture(fixture_kind::elf_gnu_hash).bytes);
  // The hostile variants whole: a cut would end them before their tables.
  for (const mcn::tests::crafted_fixture& c : mcn::tests::crafted_fixtures()) {
    mcn::tests::module_fixture fx = mcn::tests::build_fixture(c.kind);
    c.patch(fx);
    write(folder / c.name, fx.bytes.data(), fx.bytes.size());
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty()) {
      std::fprintf(stderr, "info_seeds: cannot read %s\n", argv[i]);
      return 2;
    }
    write_with_cuts(folder, fs::path(argv[i]).filename().string(), bytes);
  }
  return 0;
}
