// SPDX-License-Identifier: MIT
// read_cpu_features on x86-64: the x86-64 part of cpu_features.hpp.
//
// An instruction set is usable only when cpuid reports it and XCR0 shows that the operating
// system saves the registers it uses on a context switch (XMM and YMM for AVX, AVX2 and
// FMA; the opmask registers and the full ZMM file for AVX-512). Reading cpuid and XCR0 has
// no side effects and needs no start-up code, so callers may do it on a first call, from
// several threads at once.
#pragma once

#include <cpuid.h>

#include <cstdint>

#include "numeric/cpu_features.hpp"

namespace mcn::numeric {

namespace detail {

inline constexpr unsigned CPUID_FEATURES = 1;
inline constexpr unsigned CPUID_EXTENDED_FEATURES = 7;  // subleaf 0
inline constexpr unsigned ECX_FMA = 1u << 12;           // leaf 1
inline constexpr unsigned ECX_SSE4_1 = 1u << 19;        // leaf 1
inline constexpr unsigned ECX_OSXSAVE = 1u << 27;       // leaf 1: XGETBV usable
inline constexpr unsigned ECX_AVX = 1u << 28;           // leaf 1
inline constexpr unsigned EBX_AVX2 = 1u << 5;           // leaf 7
inline constexpr unsigned EBX_AVX512F = 1u << 16;       // leaf 7
inline constexpr unsigned EBX_AVX512DQ = 1u << 17;      // leaf 7
inline constexpr unsigned EBX_AVX512BW = 1u << 30;      // leaf 7
inline constexpr unsigned EBX_AVX512VL = 1u << 31;      // leaf 7
inline constexpr unsigned EBX_AVX512_SET = EBX_AVX512F | EBX_AVX512DQ | EBX_AVX512BW | EBX_AVX512VL;
// XCR0 bits 1 and 2: XMM and the upper halves of YMM; bits 5, 6 and 7: the opmask
// registers, the upper halves of ZMM0-15 and ZMM16-31.
inline constexpr std::uint64_t XCR0_YMM_STATE = 0x06;
inline constexpr std::uint64_t XCR0_ZMM_STATE = XCR0_YMM_STATE | 0xE0;

inline std::uint64_t read_xcr0() noexcept {
  std::uint32_t eax, edx;
  // xgetbv with ecx = 0, spelled out so that no file needs -mxsave.
  asm volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return std::uint64_t{edx} << 32 | eax;
}

}  // namespace detail

inline cpu_features read_cpu_features() noexcept {
  using namespace detail;
  cpu_features f;
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(CPUID_FEATURES, &eax, &ebx, &ecx, &edx) == 0) return f;
  f.sse4_1 = (ecx & ECX_SSE4_1) != 0;  // XMM state only: nothing for the OS to enable
  if ((ecx & ECX_OSXSAVE) == 0 || (ecx & ECX_AVX) == 0) return f;
  const std::uint64_t xcr0 = read_xcr0();
  if ((xcr0 & XCR0_YMM_STATE) != XCR0_YMM_STATE) return f;
  // Every processor with FMA3 has SSE4.1, whose roundpd the FMA variant of log uses to test
  // the rounding direction; FMA is taken as usable only with it, should a virtual machine
  // report one without the other.
  f.fma = (ecx & ECX_FMA) != 0 && f.sse4_1;
  if (__get_cpuid_count(CPUID_EXTENDED_FEATURES, 0, &eax, &ebx, &ecx, &edx) == 0) return f;
  f.avx2 = (ebx & EBX_AVX2) != 0;
  f.avx512 = (ebx & EBX_AVX512_SET) == EBX_AVX512_SET && (xcr0 & XCR0_ZMM_STATE) == XCR0_ZMM_STATE;
  return f;
}

}  // namespace mcn::numeric
