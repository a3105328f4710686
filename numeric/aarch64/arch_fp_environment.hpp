// SPDX-License-Identifier: MIT
// The AArch64 floating-point environment (FPCR for the modes, FPSR for the flags): the
// AArch64 part of fp_environment.hpp.
//
// The modes a caller may set that change a double result: the rounding direction (RMode),
// flush-to-zero (FZ, which flushes subnormal operands and results alike, x86-64's DAZ and FTZ
// in one bit), default-NaN mode (DN: every NaN result becomes the default NaN) and, where
// the processor has the alternate floating-point behaviours, alternate handling (AH: NaN
// signs kept by negation, flushing after rounding, other NaN rules), flushing of inputs
// (FIZ) and the merging of scalar results into vector registers (NEP). All of them clear is
// the default environment. FZ16 and AHP concern half precision only, and the trap enables
// are the caller's throughout.
//
// As on x86-64, the way to the default environment is chosen per routine by what it costs.
// Reading FPCR (mrs) and writing it (msr) can hold up the pipeline on some cores, so:
// - The array routines and the rare paths read FPCR, once per call, and switch only when a
//   mode bit is set.
// - log takes the probe below instead: it tells the default rounding apart from the
//   directed ones, and DN and AH from their absence, without touching a system register and
//   without raising a flag. Its paths normalise a subnormal argument on the bits and keep
//   every operand and result clear of the subnormal range, so FZ and FIZ change nothing
//   there, results and flags included, and it computes on scalar registers only, which NEP
//   leaves alone as far as the values are concerned.
// - power and exp_guarded read FPCR on entry (default_on_entry, below): FZ flags their
//   first comparisons of a subnormal argument.
// - Paths that compute nothing the environment can change (exponent-field rewriting).
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace mcn::numeric::fpenv {

// FPCR fields.
inline constexpr std::uint32_t FPCR_FIZ = 1u << 0;        // flush subnormal inputs (with AH)
inline constexpr std::uint32_t FPCR_AH = 1u << 1;         // alternate handling
inline constexpr std::uint32_t FPCR_NEP = 1u << 2;        // scalar results merged into the vector
inline constexpr std::uint32_t FPCR_ROUNDING = 3u << 22;  // 00 nearest, 01 up, 10 down, 11 zero
inline constexpr std::uint32_t FPCR_UPWARD = 1u << 22;
inline constexpr std::uint32_t FPCR_DOWNWARD = 2u << 22;
inline constexpr std::uint32_t FPCR_TOWARD_ZERO = 3u << 22;
inline constexpr std::uint32_t FPCR_FZ = 1u << 24;  // subnormal operands and results flushed
inline constexpr std::uint32_t FPCR_DN = 1u << 25;  // NaN results are the default NaN
inline constexpr std::uint32_t FPCR_MODES =
    FPCR_FIZ | FPCR_AH | FPCR_NEP | FPCR_ROUNDING | FPCR_FZ | FPCR_DN;
// FPSR's cumulative flags: IOC DZC OFC UFC IXC (bits 0-4) and IDC (bit 7), sticky.
inline constexpr std::uint32_t FPSR_FLAGS = 0x9F;
static_assert((FPCR_DOWNWARD | FPCR_UPWARD) == FPCR_TOWARD_ZERO &&
              FPCR_TOWARD_ZERO == FPCR_ROUNDING);

// What fp_environment.hpp builds on.
using control_word = std::uint32_t;
inline constexpr control_word MODES = FPCR_MODES;

// The "memory" clobbers keep loads and stores, and calls, on their side of the access.
inline std::uint32_t read_fpcr() noexcept {
  std::uint64_t word;
  asm volatile("mrs %0, fpcr" : "=r"(word) : : "memory");
  return static_cast<std::uint32_t>(word);
}
inline void write_fpcr(std::uint32_t word) noexcept {
  asm volatile("msr fpcr, %0" : : "r"(std::uint64_t{word}) : "memory");
}
inline std::uint32_t read_fpsr() noexcept {
  std::uint64_t word;
  asm volatile("mrs %0, fpsr" : "=r"(word) : : "memory");
  return static_cast<std::uint32_t>(word);
}
inline void write_fpsr(std::uint32_t word) noexcept {
  asm volatile("msr fpsr, %0" : : "r"(std::uint64_t{word}) : "memory");
}

inline control_word read_control() noexcept { return read_fpcr(); }
inline void write_control(control_word word) noexcept { write_fpcr(word); }

// Pins a double to this point of the instruction stream: the compiler must have computed it
// by here and cannot compute with it before. Arithmetic on registers is not ordered by the
// mode switches themselves, so the guarded computations pass their operands and results
// through these.
inline void pin(double& v) noexcept { asm volatile("" : "+w"(v)); }

// The probe, on four single-precision lanes at once (FPCR's modes apply to every precision
// alike but for FZ16): the lanes are negated (fneg), then rounded to integers in the current
// direction without the inexact flag (frinti), and compared bit for bit with what the
// default modes give:
//   1.5, -1.5  become -2 and 2 only when rounding to nearest: downward gives 1 for 1.5,
//              upward -1 for -1.5, toward zero both;
//   a quiet NaN with a payload: negated, its sign flips except under AH; rounded, it comes
//              back as it is (a quiet NaN raises nothing) except under DN, which gives the
//              default NaN;
//   +0         becomes -0 in every mode.
// No operand is subnormal, so FZ and FIZ play no part, and no flag is raised in any mode.
// The comparison is an exclusive or, folded by pairwise maxima into 64 bits that are zero
// only when every lane matched.
struct alignas(32) probe_constants {
  std::uint32_t lanes[4];
  std::uint32_t expected[4];
};
inline constexpr probe_constants PROBE = {{0x3FC0'0000, 0xBFC0'0000, 0x7FC0'1234, 0x0000'0000},
                                          {0xC000'0000, 0x4000'0000, 0xFFC0'1234, 0x8000'0000}};
inline bool probe_rounds_to_nearest() noexcept {
  float32x4_t lanes, expected;
  std::uint64_t difference;
  // volatile, with a memory clobber: executed on every call, at this point, never folded.
  asm volatile(
      "ldp %q[lanes], %q[expected], %[probe]\n\t"
      "fneg %[lanes].4s, %[lanes].4s\n\t"
      "frinti %[lanes].4s, %[lanes].4s\n\t"
      "eor %[lanes].16b, %[lanes].16b, %[expected].16b\n\t"
      "umaxp %[lanes].4s, %[lanes].4s, %[lanes].4s\n\t"
      "fmov %[difference], %d[lanes]"
      : [lanes] "=&w"(lanes), [expected] "=&w"(expected), [difference] "=r"(difference)
      : [probe] "Q"(PROBE)
      : "memory");
  return difference == 0;
}

// Every AArch64 processor has the probe: no choice to make on a first call.
inline bool rounds_to_nearest() noexcept { return probe_rounds_to_nearest(); }

// Whether the caller's modes are the default ones, read from FPCR: for power and
// exp_guarded, on entry. Unlike x86-64's DAZ, which reads a subnormal operand as zero
// silently, FZ raises the input-denormal flag (IDC) on every instruction that reads one,
// comparisons included, and both routines compare their arguments before they can tell a
// subnormal one apart on the bits: the structure of their paths cannot keep FZ out, so
// they test every mode at once where they start. Their later probe point is then settled.
inline bool default_on_entry() noexcept { return (read_fpcr() & FPCR_MODES) == 0; }
inline bool probe_chosen_and_rounds_to_nearest() noexcept { return true; }

// For the tests and fuzz targets: the environment as control bits (FPCR) and status flags
// (FPSR), and the settings a caller may make, each of which every routine must answer as
// the default environment does. AH, FIZ and NEP exist only on processors with the alternate
// floating-point behaviours; elsewhere FPCR does not keep them, which the tests check first.
inline constexpr std::uint32_t CONTROL_DEFAULT = 0;
inline constexpr std::uint32_t STATUS_FLAGS = FPSR_FLAGS;
inline std::uint32_t read_control_bits() noexcept { return read_fpcr(); }
inline std::uint32_t read_status_flags() noexcept { return read_fpsr() & FPSR_FLAGS; }
inline void write_environment(std::uint32_t control, std::uint32_t flags) noexcept {
  write_fpcr(control);
  write_fpsr(flags);
}
struct named_modes {
  const char* name;
  std::uint32_t modes;
};
inline constexpr named_modes CALLER_MODES[] = {
    {"FZ", FPCR_FZ},
    {"DN", FPCR_DN},
    {"FZ|DN", FPCR_FZ | FPCR_DN},
    {"downward", FPCR_DOWNWARD},
    {"upward", FPCR_UPWARD},
    {"toward-zero", FPCR_TOWARD_ZERO},
    {"upward|FZ|DN", FPCR_UPWARD | FPCR_FZ | FPCR_DN},
    {"AH", FPCR_AH},
    {"AH|FIZ", FPCR_AH | FPCR_FIZ},
    {"AH|FZ|FIZ|DN", FPCR_AH | FPCR_FZ | FPCR_FIZ | FPCR_DN},
    {"NEP", FPCR_NEP},
};
// A directed rounding with every flushing and NaN mode the processor has, set together.
inline constexpr std::uint32_t DIRECTED_FLUSHING_MODES = FPCR_UPWARD | FPCR_FZ | FPCR_DN;
// A directed rounding with flushing: a switch that changes every mode at once.
inline constexpr std::uint32_t SWITCHED_MODES = FPCR_UPWARD | FPCR_FZ;

}  // namespace mcn::numeric::fpenv
