// SPDX-License-Identifier: MIT
// libmvec's and SLEEF's 8-lane pow and log, and the machine's AVX-512 operation throughput,
// on the library's AVX-512 vocabulary. Built for AVX-512 F, DQ, BW and VL, as our AVX-512
// files are; called only when the processor has them. libmvec's entries are declared by
// their vector-ABI names: 'e' is the AVX-512 ISA class, N8 eight unmasked lanes, one 'v'
// per vector argument.
#include <immintrin.h>
#include <sleef.h>

#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "bench/compare_walk.hpp"
#include "numeric/simd_avx512.hpp"

extern "C" __m512d _ZGVeN8vv_pow(__m512d x, __m512d y);
extern "C" __m512d _ZGVeN8v_log(__m512d x);

namespace mcn::bench {
namespace {

// The vocabulary, and the fused multiply-add of the floor table (part of AVX-512 F).
struct V : numeric::simd::avx512 {
  static vd fma(vd a, vd b, vd c) { return _mm512_fmadd_pd(a, b, c); }  // a*b + c
};
using vd = V::vd;

}  // namespace

void libmvec_pow_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<V>([](vd a, vd b) { return _ZGVeN8vv_pow(a, b); }, x, y, out, n);
}
void libmvec_log_avx512(const double* x, double* out, std::size_t n) noexcept {
  walk<V>([](vd a) { return _ZGVeN8v_log(a); }, x, out, n);
}
void sleef_pow_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<V>([](vd a, vd b) { return Sleef_powd8_u10avx512f(a, b); }, x, y, out, n);
}
void sleef_log_avx512(const double* x, double* out, std::size_t n) noexcept {
  walk<V>([](vd a) { return Sleef_logd8_u10avx512f(a); }, x, out, n);
}

void adds_avx512(std::size_t steps) noexcept { adds<V>(steps); }
void muls_avx512(std::size_t steps) noexcept { muls<V>(steps); }
void divs_avx512(std::size_t steps) noexcept { divs<V>(steps); }
void fmas_avx512(std::size_t steps) noexcept { fmas<V>(steps); }

}  // namespace mcn::bench
