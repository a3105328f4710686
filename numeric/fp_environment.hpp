// The SSE floating-point environment (MXCSR) as the numeric routines see it.
//
// Every routine gives the bits and raises the flags and exceptions that it gives in the
// default environment (round to nearest, no flush-to-zero, no denormals-are-zero), whatever
// rounding direction, FTZ or DAZ its caller has set, and hands the caller's control state
// back unchanged whenever control leaves the routine: on return, and before a raise or a
// call-out reaches a handler or the host. The exception masks are never touched.
//
// Three ways to get there, chosen per routine by what it costs:
// - Reading MXCSR (stmxcsr, some 3.5 ns on recent processors) and switching only when a
//   mode bit is set: for the array routines, once per call, and for the rare paths.
// - The rounding probe below, which tells round-to-nearest apart from the three directed
//   roundings without reading MXCSR and without raising any flag. It is enough on a path
//   where no operand is subnormal and no operation can give a subnormal result: only then
//   do FTZ and DAZ change nothing, results and flags included.
// - Paths that compute nothing the environment can change (exponent-field rewriting).
//
// Status flags: a flag the caller had stays set, and the flags the computation raises in
// the default environment are added; nothing here raises a flag of its own (stmxcsr,
// ldmxcsr and the probe raise none).
//
// The x87 control word plays no part: none of these routines computes on the x87.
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

// Pins a double to this point of the instruction stream: the compiler must have computed it
// by here and cannot compute with it before. Arithmetic on registers is not ordered by the
// mode switches themselves, so the guarded computations pass their operands and results
// through these.
inline void pin(double& v) noexcept { asm volatile("" : "+x"(v)); }

// MXCSR with its mode bits replaced by `modes`, flags and masks kept.
inline void set_modes(std::uint32_t modes) noexcept {
  write_mxcsr((read_mxcsr() & ~MXCSR_MODES) | modes);
}

// The default modes for as long as it lives, the caller's back afterwards. The flags raised
// meanwhile stay set, the masks are the caller's throughout.
class default_modes {
 public:
  default_modes() noexcept : caller_(read_mxcsr()) {
    if ((caller_ & MXCSR_MODES) != 0) write_mxcsr(caller_ & ~MXCSR_MODES);
  }
  ~default_modes() { restore(); }
  default_modes(const default_modes&) = delete;
  default_modes& operator=(const default_modes&) = delete;

  // The caller's modes with every flag raised so far: before control goes to a handler or
  // the host, and at the end.
  void restore() const noexcept {
    if ((caller_ & MXCSR_MODES) != 0) set_modes(caller_ & MXCSR_MODES);
  }
  // The default modes again, after a handler has continued.
  void resume() const noexcept {
    if ((caller_ & MXCSR_MODES) != 0) set_modes(0);
  }

 private:
  std::uint32_t caller_;
};

// fn(args...) computed in the default modes, the caller's restored afterwards.
template <class Fn, class... Args>
[[gnu::always_inline]] inline auto in_default_modes(Fn fn, Args... args) noexcept {
  const default_modes scope;
  (pin(args), ...);
  auto result = fn(args...);
  pin(result);
  return result;
}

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

}  // namespace mcn::numeric::fpenv
