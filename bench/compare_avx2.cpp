// libmvec's and SLEEF's 4-lane pow and log, and the machine's AVX2 operation throughput.
// Built for AVX2 and FMA; called only when the processor has them (the FMA loop only with
// FMA). libmvec's entries are declared by their vector-ABI names: 'd' is the AVX2 ISA
// class, N4 four unmasked lanes, one 'v' per vector argument.
#include <immintrin.h>
#include <sleef.h>

#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "bench/compare_walk.hpp"

extern "C" __m256d _ZGVdN4vv_pow(__m256d x, __m256d y);
extern "C" __m256d _ZGVdN4v_log(__m256d x);

namespace mcn::bench {
namespace {

struct avx2 {
  static constexpr std::size_t LANES = 4;
  static __m256d load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
};

const auto set1 = [](double v) { return _mm256_set1_pd(v); };

}  // namespace

void libmvec_pow_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<avx2>([](__m256d a, __m256d b) { return _ZGVdN4vv_pow(a, b); }, x, y, out, n);
}
void libmvec_log_avx2(const double* x, double* out, std::size_t n) noexcept {
  walk<avx2>([](__m256d a) { return _ZGVdN4v_log(a); }, x, out, n);
}
void sleef_pow_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<avx2>([](__m256d a, __m256d b) { return Sleef_powd4_u10avx2(a, b); }, x, y, out, n);
}
void sleef_log_avx2(const double* x, double* out, std::size_t n) noexcept {
  walk<avx2>([](__m256d a) { return Sleef_logd4_u10avx2(a); }, x, out, n);
}

void adds_avx2(std::size_t steps) noexcept {
  independent_chains<__m256d>(steps, set1,
                              [](__m256d a, __m256d, __m256d t) { return _mm256_add_pd(a, t); });
}
void muls_avx2(std::size_t steps) noexcept {
  independent_chains<__m256d>(steps, set1,
                              [](__m256d a, __m256d c, __m256d) { return _mm256_mul_pd(a, c); });
}
void divs_avx2(std::size_t steps) noexcept {
  independent_chains<__m256d>(steps, set1,
                              [](__m256d a, __m256d c, __m256d) { return _mm256_div_pd(a, c); });
}
void fmas_avx2(std::size_t steps) noexcept {
  independent_chains<__m256d>(
      steps, set1, [](__m256d a, __m256d c, __m256d t) { return _mm256_fmadd_pd(a, c, t); });
}

}  // namespace mcn::bench
