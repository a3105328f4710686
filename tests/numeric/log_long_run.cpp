// SPDX-License-Identifier: MIT
// The long run against MPFR (not part of CTest):
//
//   log_long_run COUNT [SEED [THREADS [VARIANT]]]
//
// checks COUNT arguments from the mixed generator (any pattern, subnormals, near 1, near
// powers of two), split over THREADS threads (default: all processors), and prints the
// number of wrong roundings of each variant (VARIANT: only that one; default: every variant
// this processor runs). Exit status 0 only when there are none.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "support/mpfr_reference.hpp"
#include "tests/numeric/log_arguments.hpp"
#include "tests/numeric/log_variants.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: log_long_run COUNT [SEED [THREADS]]\n");
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3]))
                                    : std::max(1u, std::thread::hardware_concurrency());
  std::vector<mcn::test::log_variant> variants = mcn::test::log_variants();
  if (argc > 4) {
    std::erase_if(variants, [&](const auto& v) { return std::strcmp(v.name, argv[4]) != 0; });
    if (variants.empty()) {
      std::fprintf(stderr, "log_long_run: no variant %s on this processor\n", argv[4]);
      return 2;
    }
  }
  std::vector<std::atomic<std::uint64_t>> wrong_by(variants.size());
  std::atomic<std::uint64_t> wrong{0};
  std::mutex print;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Each thread has its own stream: the seed and the thread number select it.
      mcn::test::splitmix64 g{seed * 0x1'0000'0000 + t};
      const std::uint64_t mine = count / threads + (t < count % threads ? 1 : 0);
      for (std::uint64_t i = 0; i < mine; ++i) {
        const double x = mcn::test::mixed_argument(g);
        const double want = mcn::test::mpfr_log_rn(x);
        for (std::size_t v = 0; v < variants.size(); ++v) {
          const double got = variants[v].log(x);
          if (std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want)) continue;
          wrong_by[v].fetch_add(1);
          if (wrong.fetch_add(1) < 20) {
            const std::lock_guard<std::mutex> lock(print);
            std::printf("%s log(0x%016" PRIX64 "): got 0x%016" PRIX64 ", want 0x%016" PRIX64 "\n",
                        variants[v].name, std::bit_cast<std::uint64_t>(x),
                        std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want));
          }
        }
      }
      mpfr_free_cache();
    });
  }
  for (auto& th : pool) th.join();
  for (std::size_t v = 0; v < variants.size(); ++v)
    std::printf("%s: %" PRIu64 " arguments checked (seed %" PRIu64 ", %u threads), %" PRIu64
                " wrong roundings\n",
                variants[v].name, count, seed, threads, wrong_by[v].load());
  return wrong.load() == 0 ? 0 : 1;
}
