// SPDX-License-Identifier: MIT
// log over arrays, with SIMD where the processor has it.
//
// Not part of the module: the tools, tests and the static numeric library link it.
#pragma once

#include <cstddef>

#include "numeric/variant.hpp"

namespace mcn::numeric {

// out[i] = log(x[i]) for i = 0 .. n-1, bit for bit, in any floating-point modes. The elements that
// the vector kernels do not finish (zero, negative, subnormal, infinite and NaN arguments, and the
// rare ones whose rounding the fast evaluation cannot decide) go through the scalar log in element
// order, so its error reports come in the order a loop over log would make them, and when a handler
// does not continue no element after the reporting one has been written. out may be x itself; any
// other overlap is not allowed. Safe to call from many threads at once, the first call included.
void log_array(const double* x, double* out, std::size_t n) noexcept;

namespace detail {

// The variants behind log_array, exposed so tests can run each one on any machine that can
// execute it (AVX2: AVX2 and FMA; AVX-512: F, DQ, BW, VL and FMA; the one of an instruction
// set i runs where choose_variants(read_cpu_features(), i).log_array is i; each
// architecture's are the rows of its arch_array_variants.hpp). Each has
// log_array's contract in the default floating-point modes; log_array_in_modes(variant,
// ...) gives it in any modes, as log_array does for the chosen one.
using log_array_variant = void (*)(const double*, double*, std::size_t) noexcept;
void log_array_in_modes(log_array_variant variant, const double* x, double* out,
                        std::size_t n) noexcept;
// The chosen variant, for callers that already run in the default modes.
void log_array_chosen(const double* x, double* out, std::size_t n) noexcept;
// The scalar log for the elements the kernels do not finish: in the caller's modes when
// log_array runs the kernel in the default ones.
double log_lane(double x) noexcept;
void log_array_scalar(const double* x, double* out, std::size_t n) noexcept;
void log_array_sse2(const double* x, double* out, std::size_t n) noexcept;
void log_array_avx2(const double* x, double* out, std::size_t n) noexcept;
void log_array_avx512(const double* x, double* out, std::size_t n) noexcept;
void log_array_neon(const double* x, double* out, std::size_t n) noexcept;

}  // namespace detail
}  // namespace mcn::numeric
