// SPDX-License-Identifier: MIT
// libmvec's and SLEEF's 2-lane pow and log, and the machine's SSE2 operation throughput, on
// the library's SSE2 vocabulary. libmvec's entries are declared by their vector-ABI names:
// 'b' is the SSE ISA class, N2 two unmasked lanes, one 'v' per vector argument.
#include <emmintrin.h>
#include <sleef.h>

#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "bench/compare_walk.hpp"
#include "numeric/simd_sse2.hpp"

extern "C" __m128d _ZGVbN2vv_pow(__m128d x, __m128d y);
extern "C" __m128d _ZGVbN2v_log(__m128d x);

namespace mcn::bench {
namespace {

using V = numeric::simd::sse2;
using vd = V::vd;

}  // namespace

void libmvec_pow_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<V>([](vd a, vd b) { return _ZGVbN2vv_pow(a, b); }, x, y, out, n);
}
void libmvec_log_sse2(const double* x, double* out, std::size_t n) noexcept {
  walk<V>([](vd a) { return _ZGVbN2v_log(a); }, x, out, n);
}
void sleef_pow_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<V>([](vd a, vd b) { return Sleef_powd2_u10sse2(a, b); }, x, y, out, n);
}
void sleef_log_sse2(const double* x, double* out, std::size_t n) noexcept {
  walk<V>([](vd a) { return Sleef_logd2_u10sse2(a); }, x, out, n);
}

void adds_sse2(std::size_t steps) noexcept { adds<V>(steps); }
void muls_sse2(std::size_t steps) noexcept { muls<V>(steps); }
void divs_sse2(std::size_t steps) noexcept { divs<V>(steps); }

}  // namespace mcn::bench
