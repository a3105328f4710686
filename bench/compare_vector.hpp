// SPDX-License-Identifier: MIT
// The vector libraries' pow and log over arrays, and SLEEF's scalar forms built for FMA, for
// compare_bench. Each entry walks the arrays a register at a time (the last partial register
// through a padded copy) and is built for its instruction set in a file of its own; call it
// only when the processor has that set (`has_avx2`, `has_avx512`, `has_fma`).
#pragma once

#include <cstddef>

#include "numeric/cpu_features.hpp"

namespace mcn::bench {

using binary_array = void (*)(const double* x, const double* y, double* out,
                              std::size_t n) noexcept;
using unary_array = void (*)(const double* x, double* out, std::size_t n) noexcept;

// compare_sse2.cpp: 2 lanes.
void libmvec_pow_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept;
void libmvec_log_sse2(const double* x, double* out, std::size_t n) noexcept;
void sleef_pow_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept;
void sleef_log_sse2(const double* x, double* out, std::size_t n) noexcept;

// compare_avx2.cpp: 4 lanes.
void libmvec_pow_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept;
void libmvec_log_avx2(const double* x, double* out, std::size_t n) noexcept;
void sleef_pow_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept;
void sleef_log_avx2(const double* x, double* out, std::size_t n) noexcept;

// compare_avx512.cpp: 8 lanes.
void libmvec_pow_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept;
void libmvec_log_avx512(const double* x, double* out, std::size_t n) noexcept;
void sleef_pow_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept;
void sleef_log_avx512(const double* x, double* out, std::size_t n) noexcept;

// The machine's throughput of one operation at each width: `steps` rounds of
// THROUGHPUT_CHAINS independent vector operations (compare_throughput.hpp).
using op_loop = void (*)(std::size_t steps) noexcept;
void adds_sse2(std::size_t steps) noexcept;
void muls_sse2(std::size_t steps) noexcept;
void divs_sse2(std::size_t steps) noexcept;
void adds_avx2(std::size_t steps) noexcept;
void muls_avx2(std::size_t steps) noexcept;
void divs_avx2(std::size_t steps) noexcept;
void fmas_avx2(std::size_t steps) noexcept;  // needs FMA too
void adds_avx512(std::size_t steps) noexcept;
void muls_avx512(std::size_t steps) noexcept;
void divs_avx512(std::size_t steps) noexcept;
void fmas_avx512(std::size_t steps) noexcept;

// compare_fma.cpp: SLEEF's scalar u10 forms built for FMA.
double sleef_pow_fma(double x, double y) noexcept;
double sleef_log_fma(double x) noexcept;
double sleef_exp_fma(double x) noexcept;

// Whether the processor and the operating system support the instruction set.
inline bool has_avx2() { return numeric::read_cpu_features().avx2; }
inline bool has_avx512() { return numeric::read_cpu_features().avx512; }
inline bool has_fma() { return numeric::read_cpu_features().fma; }

}  // namespace mcn::bench
