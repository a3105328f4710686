// SPDX-License-Identifier: MIT
// Mutation run of mcn info's static decoder over real module files.
//
//   info_mutate [--count N] [--seed S] [--mcn PROGRAM [--every K]] [--verbose] MODULE...
//
// For each MODULE, N mutated copies (default 2000): half change one byte, half overwrite a
// block of 2 to 64 bytes with random bytes, zeros or 0xFF; half of them land anywhere, half
// in the first or last 4 KiB, where the headers and tables are. Each copy is decoded in this
// process, so thousands of mutations take seconds even where process starts are slow
// (Wine); a crash or hang of the decoder is a crash or hang of this program. With --mcn,
// every K-th copy (default 100) is also written to a file and given to `PROGRAM info`, whose
// exit status must be the one the decoder gave: 0 (no violation), 1 (violations) or 2
// (refused). Prints the count of each status per module; exits 1 when a run of PROGRAM
// disagrees or ends otherwise.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/random.hpp"
#include "tools/info.hpp"

namespace {

namespace info = mcn::tools::info;

int decode_status(const std::vector<unsigned char>& bytes) {
  info::report r;
  std::string error;
  if (!info::inspect_bytes(bytes, "mutated", r, error)) return 2;
  info::format_table(r);
  info::format_json(r);
  return r.violations.empty() ? 0 : 1;
}

// The exit status of `program info file`, or -1 when it did not exit normally.
int run_status(const std::string& program, const std::string& file) {
  const std::string command = program + " info " + file + " >mutated_out.txt 2>&1";
  const int raw = std::system(command.c_str());
#if defined(_WIN32)
  return raw;
#else
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  long count = 2000, every = 100;
  unsigned long long seed = 4471;
  std::string program;
  bool verbose = false;
  std::vector<std::string> modules;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--count" && i + 1 < argc) {
      count = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--mcn" && i + 1 < argc) {
      program = argv[++i];
    } else if (a == "--every" && i + 1 < argc) {
      every = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      modules.push_back(a);
    }
  }
  if (modules.empty() || count <= 0 || every <= 0) {
    std::fprintf(stderr,
                 "usage: info_mutate [--count N] [--seed S] [--mcn PROGRAM [--every K]] "
                 "[--verbose] MODULE...\n");
    return 2;
  }
  int status = 0;
  for (const std::string& module : modules) {
    std::ifstream in(module, std::ios::binary);
    const std::vector<unsigned char> original{std::istreambuf_iterator<char>(in), {}};
    if (original.empty()) {
      std::fprintf(stderr, "info_mutate: cannot read %s\n", module.c_str());
      return 2;
    }
    const int clean = decode_status(original);
    mcn::test::splitmix64 gen{seed};
    long seen[3] = {0, 0, 0}, runs = 0;
    for (long n = 0; n < count; ++n) {
      std::vector<unsigned char> bytes = original;
      // Half the positions anywhere, half in the first or last 4 KiB, where the headers and
      // tables lie that the decoder follows (most other bytes are code and texts).
      constexpr std::size_t EDGE = 4096;
      const std::size_t edge = bytes.size() < EDGE ? bytes.size() : EDGE;
      std::size_t at = static_cast<std::size_t>(gen.next() % bytes.size());
      if (n % 4 >= 2) {
        at = static_cast<std::size_t>(gen.next() % edge);
        if (n % 8 >= 4) at = bytes.size() - 1 - at;
      }
      const bool block = n % 2 == 1;
      if (block) {
        const std::size_t length = 2 + static_cast<std::size_t>(gen.next() % 63);
        const unsigned fill = static_cast<unsigned>(gen.next() % 3);
        for (std::size_t i = at; i < at + length && i < bytes.size(); ++i)
          bytes[i] = fill == 0 ? 0 : fill == 1 ? 0xFF : static_cast<unsigned char>(gen.next());
      } else {
        bytes[at] = static_cast<unsigned char>(bytes[at] ^ (1 + gen.next() % 255));
      }
      if (verbose) std::fprintf(stderr, "%s mutation %ld at %zu\n", module.c_str(), n, at);
      const int got = decode_status(bytes);
      ++seen[got];
      if (!program.empty() && n % every == 0) {
        const std::string file = "mutated_module.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const int ran = run_status(program, file);
        ++runs;
        if (ran != got) {
          std::fprintf(stderr, "info_mutate: %s mutation %ld: %s exited %d, the decoder gave %d\n",
                       module.c_str(), n, program.c_str(), ran, got);
          status = 1;
        }
        std::remove(file.c_str());
        std::remove("mutated_out.txt");
      }
    }
    std::printf(
        "info_mutate: %s (clean: exit %d): %ld mutations (%ld single-byte, %ld block): "
        "%ld exit 0, %ld exit 1, %ld exit 2; %ld runs of mcn agreed\n",
        module.c_str(), clean, count, (count + 1) / 2, count / 2, seen[0], seen[1], seen[2],
        status == 0 ? runs : 0);
  }
  return status;
}
