// SPDX-License-Identifier: MIT
// The replay runner: the fuzz targets without libFuzzer, for compilers that have none.
//
//   TARGET_replay PATH... [--random COUNT]
//
// Runs the target once on every file named, and on every file of every folder named (in
// name order, so a failure reproduces), then on COUNT pseudo-random inputs from a fixed
// seed. A broken property aborts inside the target with its own message; a clean run
// prints how many inputs it replayed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/random.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t RANDOM_SEED = 0x6D636E'66757A7A;  // fixed: failures reproduce
constexpr std::size_t RANDOM_MAX_SIZE = 48;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const std::vector<std::uint8_t>& input) {
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 0;
  long random_count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--random" && i + 1 < argc) {
      random_count = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    const fs::path path(arg);
    if (fs::is_directory(path)) {
      std::vector<fs::path> entries;
      for (const auto& e : fs::directory_iterator(path))
        if (e.is_regular_file()) entries.push_back(e.path());
      std::sort(entries.begin(), entries.end());
      for (const auto& e : entries) {
        run(read_file(e));
        ++files;
      }
    } else if (fs::is_regular_file(path)) {
      run(read_file(path));
      ++files;
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", arg.c_str());
      return 2;
    }
  }
  mcn::test::splitmix64 gen{RANDOM_SEED};
  std::vector<std::uint8_t> input;
  for (long n = 0; n < random_count; ++n) {
    input.resize(
        static_cast<std::size_t>(gen.between(0, static_cast<std::int64_t>(RANDOM_MAX_SIZE))));
    for (auto& b : input) b = static_cast<std::uint8_t>(gen.next());
    run(input);
  }
  if (files == 0 && random_count == 0) {
    std::fprintf(stderr, "replay: no input\n");
    return 2;
  }
  std::printf("replay: %zu files and %ld random inputs, all properties held\n", files,
              random_count);
  return 0;
}
