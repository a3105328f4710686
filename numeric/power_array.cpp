// power_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in an atomic without a constructor, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/power_array.hpp"

#include <cpuid.h>

#include <atomic>
#include <cstdint>

#include "numeric/power.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

inline constexpr unsigned LEAF_FEATURES = 1;
inline constexpr unsigned LEAF_EXTENDED_FEATURES = 7;
inline constexpr unsigned ECX_OSXSAVE = 1u << 27;  // leaf 1: XGETBV usable
inline constexpr unsigned ECX_AVX = 1u << 28;      // leaf 1: AVX instructions
inline constexpr unsigned EBX_AVX2 = 1u << 5;      // leaf 7, subleaf 0: AVX2 instructions
// XCR0 bits 1 and 2: the operating system saves the XMM and the upper YMM state.
inline constexpr std::uint64_t XCR0_SSE_AVX_STATE = 0x6;

std::uint64_t read_xcr0() noexcept {
  std::uint32_t eax, edx;
  // xgetbv with ecx = 0; spelled out so the file needs no -mxsave.
  asm volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return std::uint64_t{edx} << 32 | eax;
}

using variant = void (*)(const double*, const double*, double*, std::size_t) noexcept;

enum class choice : std::uint8_t { unknown, sse2, avx2 };
constinit std::atomic<choice> chosen{choice::unknown};

}  // namespace

bool cpu_has_avx2() noexcept {
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(LEAF_FEATURES, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & ECX_OSXSAVE) == 0 || (ecx & ECX_AVX) == 0) return false;
  if ((read_xcr0() & XCR0_SSE_AVX_STATE) != XCR0_SSE_AVX_STATE) return false;
  if (__get_cpuid_count(LEAF_EXTENDED_FEATURES, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & EBX_AVX2) != 0;
}

void power_array_scalar(const double* x, const double* y, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = power(x[i], y[i]);
}

}  // namespace detail

void power_array(const double* x, const double* y, double* out, std::size_t n) noexcept {
  detail::choice c = detail::chosen.load(std::memory_order_relaxed);
  if (c == detail::choice::unknown) {
    c = detail::cpu_has_avx2() ? detail::choice::avx2 : detail::choice::sse2;
    detail::chosen.store(c, std::memory_order_relaxed);
  }
  const detail::variant run =
      c == detail::choice::avx2 ? detail::power_array_avx2 : detail::power_array_sse2;
  run(x, y, out, n);
}

}  // namespace mcn::numeric
