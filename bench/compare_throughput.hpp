// SPDX-License-Identifier: MIT
// The machine's throughput of one vector operation: THROUGHPUT_CHAINS independent chains of
// it, so that no step waits for the one before it, run `steps` rounds. A width's file
// instantiates it with the library's vector vocabulary for that width (numeric/simd_*.hpp);
// the operands are hidden from the optimiser, and every value stays a normal number near 1,
// whose timing is that of ordinary operands.
#pragma once

#include <cstddef>

namespace mcn::bench {

// Enough chains to cover the latency of every operation on each adder and multiplier the
// processor has, few enough that the sixteen registers of SSE2 and AVX2 hold them all.
inline constexpr std::size_t THROUGHPUT_CHAINS = 12;

// Hides a register's value from the optimiser, and keeps a result it would otherwise drop.
template <class R>
inline void opaque_register(R& r) {
  asm volatile("" : "+v"(r));
}

// step(acc, c, tiny) for each chain, `steps` times; c is 1 + 2^-20 (a product or a quotient
// moves the chains by a factor of about 1.001 every thousand steps) and a sum adds 2^-60
// to values near 1, which leaves them unchanged.
template <class V, class Step>
inline void independent_chains(std::size_t steps, Step step) noexcept {
  using vd = typename V::vd;
  vd acc[THROUGHPUT_CHAINS];
  for (std::size_t i = 0; i < THROUGHPUT_CHAINS; ++i) {
    acc[i] = V::set1(1.0 + static_cast<double>(i) * 0x1p-4);
    opaque_register(acc[i]);
  }
  vd c = V::set1(1.0 + 0x1p-20);
  vd tiny = V::set1(0x1p-60);
  opaque_register(c);
  opaque_register(tiny);
  for (std::size_t s = 0; s < steps; ++s) {
#pragma GCC unroll 12
    for (std::size_t i = 0; i < THROUGHPUT_CHAINS; ++i) acc[i] = step(acc[i], c, tiny);
  }
  for (std::size_t i = 0; i < THROUGHPUT_CHAINS; ++i) opaque_register(acc[i]);
}

// The four operations the floor table counts, on V's registers; fmas needs V::fma.
template <class V>
void adds(std::size_t steps) noexcept {
  using vd = typename V::vd;
  independent_chains<V>(steps, [](vd a, vd, vd t) { return V::add(a, t); });
}
template <class V>
void muls(std::size_t steps) noexcept {
  using vd = typename V::vd;
  independent_chains<V>(steps, [](vd a, vd c, vd) { return V::mul(a, c); });
}
template <class V>
void divs(std::size_t steps) noexcept {
  using vd = typename V::vd;
  independent_chains<V>(steps, [](vd a, vd c, vd) { return V::div(a, c); });
}
template <class V>
void fmas(std::size_t steps) noexcept {
  using vd = typename V::vd;
  independent_chains<V>(steps, [](vd a, vd c, vd t) { return V::fma(a, c, t); });
}

}  // namespace mcn::bench
