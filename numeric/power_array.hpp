// SPDX-License-Identifier: MIT
// power over arrays of argument pairs, with SIMD where the processor has it.
//
// Not part of the module: the tools and tests link it as a library of its own.
#pragma once

#include <cstddef>

#include "numeric/variant.hpp"

namespace mcn::numeric {

// out[i] = power(x[i], y[i]) for i = 0 .. n-1, bit for bit, in any floating-point modes. Exceptions
// are raised exactly as a loop over power would raise them, in element order, and when a handler
// does not continue no element after the raising one has been written. out may be x or y itself;
// any other overlap is not allowed. Safe to call from many threads at once, the first call
// included.
void power_array(const double* x, const double* y, double* out, std::size_t n) noexcept;

namespace detail {

// The variants behind power_array, exposed so tests can run each one on any machine that
// can execute it (the one of an instruction set i runs where choose_variants(
// read_cpu_features(), i).power_array is i; each architecture's are the rows of its
// arch_array_variants.hpp). Each has power_array's contract in the default
// floating-point modes; power_array_in_modes(variant, ...) gives it in any modes, as
// power_array does for the chosen one.
using power_array_variant = void (*)(const double*, const double*, double*, std::size_t) noexcept;
void power_array_in_modes(power_array_variant variant, const double* x, const double* y,
                          double* out, std::size_t n) noexcept;
// The scalar power for the lanes the kernels do not finish: in the caller's modes when
// power_array runs the kernel in the default ones.
double power_lane(double x, double y) noexcept;
void power_array_scalar(const double* x, const double* y, double* out, std::size_t n) noexcept;
void power_array_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept;
void power_array_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept;
void power_array_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept;
void power_array_neon(const double* x, const double* y, double* out, std::size_t n) noexcept;

}  // namespace detail
}  // namespace mcn::numeric
