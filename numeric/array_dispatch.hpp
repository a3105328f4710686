// SPDX-License-Identifier: MIT
// The dispatch that power_array and log_array share: the variant the resolver chose
// (variant.hpp, from the rows of arch_array_variants.hpp), run in the default floating-point modes
// whatever the caller set, and the scalar routine for the elements the kernels hand back, in the
// caller's modes wherever it may reach a handler.
//
// The kernels repeat the scalar routines' operations lane by lane, the lanes whose results
// they discard included, and compare subnormal arguments, which DAZ reads as zero: their
// bits and flags are the default environment's only in the default modes. So a call reads
// MXCSR once and, when a mode bit is set, runs the variant in the default modes. A handler
// must still see the caller's modes: the elements for which the routine's own rule
// (power_raises, log_reports) says a raise or report can occur are computed in them. Every
// other element gives the same bits and flags in either, and stays in the default modes.
#pragma once

#include <cstdint>

#include "numeric/fp_environment.hpp"
#include "numeric/variant.hpp"
#include "platform/thread_word.hpp"

namespace mcn::numeric::detail {

// The caller's mode bits while an array routine runs a variant in the default modes, zero
// otherwise. Set on every entry, so a call that a handler ended without continuing leaves
// nothing behind. One for both routines: power_array's kernels call log_array's only for
// positive finite arguments, which report nothing. Defined in array_dispatch.cpp.
MCN_EXTERN_THREAD_WORD(array_caller_modes);

// variant(args...) in the default modes, with the caller's modes kept for its scalar lanes.
template <class Variant, class... Args>
inline void run_in_default_modes(Variant variant, Args... args) noexcept {
  const std::uint32_t modes = fpenv::mode_bits();
  array_caller_modes = 0;
  if (modes == 0) [[likely]]
    return variant(args...);
  const fpenv::default_modes scope;
  array_caller_modes = modes;
  variant(args...);
  array_caller_modes = 0;
}

// Routine(args...) for an element the kernels do not finish: in the caller's modes when the
// array runs in the default ones and Reaches(args...), the routine's rule, says that a
// raise or report can occur. The rule is read only then, in the default modes, and raises
// no flag that the routine would not raise on the same arguments.
template <auto Routine, auto Reaches, class... Args>
inline double scalar_lane(Args... args) noexcept {
  const std::uint32_t modes = array_caller_modes;
  if (modes == 0 || !Reaches(args...)) [[likely]]
    return Routine(args...);
  fpenv::set_modes(modes);
  double result = Routine(args...);
  fpenv::pin(result);
  fpenv::set_modes(0);
  return result;
}

}  // namespace mcn::numeric::detail
