// SPDX-License-Identifier: MIT
// Which variant of each dispatching routine runs: power_array, log_array and log.
//
// The choice is made once, on the first call of any of them, from what the processor offers
// (cpu_features.hpp) and a cap on the instruction set, and kept in one constant-initialised
// atomic word: nothing runs at load time and no lock is taken. Threads that race on the
// first call all compute the same answer and store the same word; any of them may win.
// The word only selects code, so relaxed order suffices.
//
// The cap comes from variant_cap(), which each linked product defines once: the numeric
// library reads it from the environment (variant_cap_env.cpp), the module has none and
// chooses by the processor alone (products/variant_cap.cpp), since it reads no environment.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "numeric/cpu_features.hpp"

namespace mcn::numeric {

// The instruction sets of the variants: x86-64's in increasing width, then AArch64's
// Advanced SIMD, and the scalar loops, which an AArch64 processor without Advanced SIMD
// would run.
enum class isa : std::uint8_t { sse2 = 1, avx2 = 2, avx512 = 3, neon = 4, scalar = 5 };

constexpr const char* isa_name(isa i) noexcept {
  switch (i) {
    case isa::avx512:
      return "avx512";
    case isa::avx2:
      return "avx2";
    case isa::neon:
      return "neon";
    case isa::scalar:
      return "scalar";
    default:
      return "sse2";
  }
}

// The variant of each routine: the instruction set of power_array's and of log_array's,
// and whether log takes its FMA variant (else the portable one).
struct variants {
  isa power_array;
  isa log_array;
  bool log_fma;
};

}  // namespace mcn::numeric

// choose_variants(cpu_features, isa cap): what runs on a processor under the cap, from the
// instruction set's part (numeric/<isa>/arch_variants.hpp, chosen by the build).
#include "arch_variants.hpp"

namespace mcn::numeric {

// A variant of an array routine and the instruction set it runs on: the rows of the tables
// in numeric/<isa>/arch_array_variants.hpp.
template <class Variant>
struct isa_variant {
  isa set;
  Variant run;
};

// The variant of `table` for the chosen instruction set. The resolver chooses only sets
// that its own architecture's table lists; the first row, the baseline, stands for any
// other.
template <class Variant, std::size_t N>
constexpr Variant variant_for(const isa_variant<Variant> (&table)[N], isa chosen) noexcept {
  for (const isa_variant<Variant>& row : table)
    if (row.set == chosen) return row.run;
  return table[0].run;
}

// The cap a setting names: "sse2", "avx2", "avx512" or "neon" in any case. Anything else
// (no setting, an empty or unknown text) caps nothing, which is the widest, isa::avx512.
// Each architecture reads the names of its own sets (arch_variants.hpp): there another's
// caps nothing either.
constexpr isa isa_cap_from_text(const char* text) noexcept {
  if (text == nullptr) return isa::avx512;
  const auto same = [text](const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
      const char c =
          text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
      if (c != name[i]) return false;
    }
    return text[i] == '\0';
  };
  for (const isa i : {isa::sse2, isa::avx2, isa::neon})
    if (same(isa_name(i))) return i;
  return isa::avx512;
}

// The cap in force for this product (see the file comment). Called once, by the first
// choice.
isa variant_cap() noexcept;

namespace detail {

// The chosen variants, one byte each (power_array, log_array, log's FMA flag plus one), so
// that a resolved word is never 0; 0 means not chosen yet. On ELF it is declared hidden, so
// that position-independent code reads it directly rather than through the global offset
// table (PE code always does).
#if defined(__ELF__)
#define MCN_VARIANT_WORD_VISIBILITY [[gnu::visibility("hidden")]]
#else
#define MCN_VARIANT_WORD_VISIBILITY
#endif
MCN_VARIANT_WORD_VISIBILITY extern std::atomic<std::uint32_t> chosen_variants_word;
#undef MCN_VARIANT_WORD_VISIBILITY

inline constexpr int LOG_BYTE_SHIFT = 16;
inline constexpr std::uint32_t LOG_BYTE_MASK = 0xFFu << LOG_BYTE_SHIFT;
// The log byte of a word that chose the FMA variant; a chosen word is never 0.
inline constexpr std::uint32_t LOG_FMA_BYTE = 2u << LOG_BYTE_SHIFT;

constexpr std::uint32_t pack_variants(variants v) noexcept {
  return std::uint32_t{static_cast<std::uint8_t>(v.power_array)} |
         std::uint32_t{static_cast<std::uint8_t>(v.log_array)} << 8 |
         (v.log_fma ? LOG_FMA_BYTE : 1u << LOG_BYTE_SHIFT);
}
constexpr variants unpack_variants(std::uint32_t w) noexcept {
  return {static_cast<isa>(w & 0xFF), static_cast<isa>(w >> 8 & 0xFF),
          (w & LOG_BYTE_MASK) == LOG_FMA_BYTE};
}
static_assert(unpack_variants(pack_variants({isa::avx2, isa::sse2, true})).log_array == isa::sse2);
static_assert(!unpack_variants(0).log_fma);

// The first choice: reads the processor and the cap, stores the word, returns the answer.
variants resolve_variants() noexcept;

}  // namespace detail

// The variants in use; the first call chooses them.
inline variants chosen_variants() noexcept {
  const std::uint32_t w = detail::chosen_variants_word.load(std::memory_order_relaxed);
  if (w == 0) [[unlikely]]
    return detail::resolve_variants();
  return detail::unpack_variants(w);
}

// Whether log takes its FMA variant. On every call after the first this is one load and one
// test of the log byte: a word whose log byte says FMA has been chosen (the word of no
// choice yet says no).
inline bool chosen_log_fma() noexcept {
  if (detail::unpack_variants(detail::chosen_variants_word.load(std::memory_order_relaxed)).log_fma)
      [[likely]]
    return true;
  return chosen_variants().log_fma;
}

}  // namespace mcn::numeric
