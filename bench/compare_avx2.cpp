// SPDX-License-Identifier: MIT
// libmvec's and SLEEF's 4-lane pow and log, and the machine's AVX2 operation throughput, on
// the library's AVX2 vocabulary. Built for AVX2 and FMA; called only when the processor has
// them (the FMA loop only with FMA). libmvec's entries are declared by their vector-ABI
// names: 'd' is the AVX2 ISA class, N4 four unmasked lanes, one 'v' per vector argument.
#include <immintrin.h>
#include <sleef.h>

#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "bench/compare_walk.hpp"
#include "numeric/simd_avx2.hpp"

extern "C" __m256d _ZGVdN4vv_pow(__m256d x, __m256d y);
extern "C" __m256d _ZGVdN4v_log(__m256d x);

namespace mcn::bench {
namespace {

// The vocabulary, and the fused multiply-add of the floor table.
struct V : numeric::simd::avx2 {
  static vd fma(vd a, vd b, vd c) { return _mm256_fmadd_pd(a, b, c); }  // a*b + c
};
using vd = V::vd;

}  // namespace

void libmvec_pow_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<V>([](vd a, vd b) { return _ZGVdN4vv_pow(a, b); }, x, y, out, n);
}
void libmvec_log_avx2(const double* x, double* out, std::size_t n) noexcept {
  walk<V>([](vd a) { return _ZGVdN4v_log(a); }, x, out, n);
}
void sleef_pow_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<V>([](vd a, vd b) { return Sleef_powd4_u10avx2(a, b); }, x, y, out, n);
}
void sleef_log_avx2(const double* x, double* out, std::size_t n) noexcept {
  walk<V>([](vd a) { return Sleef_logd4_u10avx2(a); }, x, out, n);
}

void adds_avx2(std::size_t steps) noexcept { adds<V>(steps); }
void muls_avx2(std::size_t steps) noexcept { muls<V>(steps); }
void divs_avx2(std::size_t steps) noexcept { divs<V>(steps); }
void fmas_avx2(std::size_t steps) noexcept { fmas<V>(steps); }

}  // namespace mcn::bench
