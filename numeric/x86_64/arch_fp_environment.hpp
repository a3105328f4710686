// SPDX-License-Identifier: MIT
// The SSE floating-point environment (MXCSR): the x86-64 part of fp_environment.hpp.
//
// Three ways to get the default environment, chosen per routine by what it costs:
// - Reading MXCSR (stmxcsr, some 3.5 ns on recent processors) and switching only when a
//   mode bit is set: for the array routines, once per call, and for the rare paths.
// - The rounding probe below, which tells round-to-nearest apart from the three directed
//   roundings without reading MXCSR and without raising any flag. It is enough on a path
//   where no operand is subnormal and no operation can give a subnormal result: only then
//   do FTZ and DAZ change nothing, results and flags included.
// - Paths that compute nothing the environment can change (exponent-field rewriting).
//
// Nothing here raises a flag of its own (stmxcsr, ldmxcsr and the probe raise none). The
// x87 control word plays no part: none of these routines computes on the x87.
#pragma once

#include <emmintrin.h>

#include <atomic>
#include <cstdint>

namespace mcn::numeric::fpenv {

// MXCSR fields.
inline constexpr std::uint32_t MXCSR_FLAGS = 0x003F;     // IE DE ZE OE UE PE, sticky
inline constexpr std::uint32_t MXCSR_DAZ = 0x0040;       // denormal operands read as zero
inline constexpr std::uint32_t MXCSR_MASKS = 0x1F80;     // exception masks
inline constexpr std::uint32_t MXCSR_ROUNDING = 0x6000;  // 00 nearest, 01 down, 10 up, 11 zero
inline constexpr std::uint32_t MXCSR_DOWNWARD = 0x2000;
inline constexpr std::uint32_t MXCSR_UPWARD = 0x4000;
inline constexpr std::uint32_t MXCSR_TOWARD_ZERO = 0x6000;
inline constexpr std::uint32_t MXCSR_FTZ = 0x8000;  // subnormal results flushed to zero
// The bits the routines must not depend on: all of them clear is the default environment.
inline constexpr std::uint32_t MXCSR_MODES = MXCSR_DAZ | MXCSR_ROUNDING | MXCSR_FTZ;
inline constexpr std::uint32_t MXCSR_DEFAULT = MXCSR_MASKS;  // the power-on state
// What fp_environment.hpp builds on.
using control_word = std::uint32_t;
inline constexpr control_word MODES = MXCSR_MODES;
static_assert((MXCSR_MODES & (MXCSR_FLAGS | MXCSR_MASKS)) == 0);
static_assert((MXCSR_DOWNWARD | MXCSR_UPWARD) == MXCSR_TOWARD_ZERO &&
              MXCSR_TOWARD_ZERO == MXCSR_ROUNDING);

// The "memory" clobbers keep loads and stores, and calls, on their side of the access.
inline std::uint32_t read_mxcsr() noexcept {
  std::uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word) : : "memory");
  return word;
}
inline void write_mxcsr(std::uint32_t word) noexcept {
  asm volatile("ldmxcsr %0" : : "m"(word) : "memory");
}

inline control_word read_control() noexcept { return read_mxcsr(); }
inline void write_control(control_word word) noexcept { write_mxcsr(word); }

// Pins a double to this point of the instruction stream: the compiler must have computed it
// by here and cannot compute with it before. Arithmetic on registers is not ordered by the
// mode switches themselves, so the guarded computations pass their operands and results
// through these.
inline void pin(double& v) noexcept { asm volatile("" : "+x"(v)); }

// The rounding probe: 1.5 and -1.5 rounded to integers in the current direction, with the
// inexact exception suppressed (roundpd immediate 0b1100: MXCSR direction, no precision
// exception), give 2 and -2 only when rounding to nearest; downward gives 1 for 1.5,
// upward -1 for -1.5, toward zero both. Neither operand is subnormal, so neither DAZ nor
// FTZ play a part, and no flag is raised in any mode. roundpd is SSE4.1: callers that may
// run on a processor without it use rounds_to_nearest().
// The test of the results is ptest against the lowest exponent bit of each lane: clear in
// both 2 and -2, set in 1 and -1.
// Both constants are memory operands, aligned as SSE requires.
struct alignas(16) probe_constants {
  double halves[2];
  std::uint64_t low_exponent_bits[2];
};
inline constexpr probe_constants PROBE = {{1.5, -1.5},
                                          {0x0010'0000'0000'0000, 0x0010'0000'0000'0000}};
inline bool probe_rounds_to_nearest() noexcept {
  __m128d rounded;
  bool nearest;
  // volatile, with a memory clobber: executed on every call, at this point, never folded.
  asm volatile("roundpd $12, %2, %0\n\tptest %3, %0"
               : "=&x"(rounded), "=@ccz"(nearest)
               : "m"(PROBE.halves), "m"(PROBE.low_exponent_bits)
               : "memory");
  return nearest;
}

// Whether the probe may run here: decided on the first call, from cpuid. Each file that uses
// it keeps its own copy (internal linkage, no constructor), so that reading it is one load
// with no indirection through the global offset table; each copy makes the same choice.
enum class probe_support : std::uint8_t { unknown, roundpd, none };
namespace {
[[maybe_unused]] constinit std::atomic<probe_support> rounding_probe{probe_support::unknown};
}  // namespace
bool rounds_to_nearest_first_or_without_probe(std::atomic<probe_support>& choice) noexcept;

// True when the rounding direction is to nearest, without a flag of its own. The probe
// where the processor has it, reading MXCSR where it does not.
inline bool rounds_to_nearest() noexcept {
  if (rounding_probe.load(std::memory_order_relaxed) == probe_support::roundpd) [[likely]]
    return probe_rounds_to_nearest();
  return rounds_to_nearest_first_or_without_probe(rounding_probe);
}

// The choice and the probe in one piece of assembly, for the routines whose common path is
// only a few dozen instructions: true when the probe may run here and finds the rounding
// direction to nearest. False when it found a directed rounding, and on the first call and
// on processors without the probe, where the caller decides with rounds_to_nearest().
// The choice is read by a compare with the byte in memory (a byte load is atomic on x86-64,
// as the relaxed load of the atomic is), one instruction less than the load the compiler
// emits for the atomic followed by its compare.
inline bool probe_chosen_and_rounds_to_nearest() noexcept {
  __m128d rounded;
  // volatile as the probe above: asm goto with an unused output may otherwise be dropped.
  asm volatile goto(
      "cmpb %[chosen], %[choice]\n\t"
      "jne %l[other]\n\t"
      "roundpd $12, %[halves], %[rounded]\n\t"
      "ptest %[low_bits], %[rounded]\n\t"
      "jne %l[other]"
      : [rounded] "=&x"(rounded)
      : [chosen] "i"(static_cast<std::uint8_t>(probe_support::roundpd)),
        [choice] "m"(rounding_probe), [halves] "m"(PROBE.halves),
        [low_bits] "m"(PROBE.low_exponent_bits)
      : "cc", "memory"
      : other);
  return true;
other:
  [[unlikely]] return false;
}

// Whether a routine may start in the caller's modes: always on x86-64. DAZ reads a
// subnormal operand as zero without a flag, so power and exp_guarded tell such operands
// apart where their paths meet them, and the probe after the zero branch settles the
// rounding direction (AArch64 tests its modes on entry instead).
constexpr bool default_on_entry() noexcept { return true; }

// For the tests and fuzz targets: the environment as control bits (masks and modes) and
// status flags, and the settings a caller may make, each of which every routine must
// answer as the default environment does.
inline constexpr std::uint32_t CONTROL_DEFAULT = MXCSR_DEFAULT;
inline constexpr std::uint32_t STATUS_FLAGS = MXCSR_FLAGS;
inline std::uint32_t read_control_bits() noexcept { return read_mxcsr() & ~MXCSR_FLAGS; }
inline std::uint32_t read_status_flags() noexcept { return read_mxcsr() & MXCSR_FLAGS; }
inline void write_environment(std::uint32_t control, std::uint32_t flags) noexcept {
  write_mxcsr(control | flags);
}
struct named_modes {
  const char* name;
  std::uint32_t modes;
};
inline constexpr named_modes CALLER_MODES[] = {
    {"FTZ", MXCSR_FTZ},
    {"DAZ", MXCSR_DAZ},
    {"FTZ|DAZ", MXCSR_FTZ | MXCSR_DAZ},
    {"downward", MXCSR_DOWNWARD},
    {"upward", MXCSR_UPWARD},
    {"toward-zero", MXCSR_TOWARD_ZERO},
    {"upward|FTZ|DAZ", MXCSR_UPWARD | MXCSR_FTZ | MXCSR_DAZ},
};
// A directed rounding with every flushing and NaN mode the processor has, set together.
inline constexpr std::uint32_t DIRECTED_FLUSHING_MODES = MXCSR_UPWARD | MXCSR_FTZ | MXCSR_DAZ;
// A directed rounding with flushing: a switch that changes every mode at once.
inline constexpr std::uint32_t SWITCHED_MODES = MXCSR_UPWARD | MXCSR_FTZ;

}  // namespace mcn::numeric::fpenv
