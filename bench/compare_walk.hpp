// SPDX-License-Identifier: MIT
// How the vector libraries' entries are driven over arrays: one register of arguments at a
// time, and the last partial register through a copy padded with its last element, so any
// n works and no lane reads past the arrays. `V` is the library's vector vocabulary for the
// width (numeric/simd_*.hpp): its WIDTH and its unaligned load and store.
#pragma once

#include <algorithm>
#include <cstddef>

namespace mcn::bench {

template <class V, class F>
void walk(F f, const double* x, const double* y, double* out, std::size_t n) noexcept {
  constexpr std::size_t L = V::WIDTH;
  std::size_t i = 0;
  for (; i + L <= n; i += L) V::store(out + i, f(V::load(x + i), V::load(y + i)));
  if (i == n) return;
  double px[L], py[L], po[L];
  for (std::size_t k = 0; k < L; ++k) {
    px[k] = x[std::min(i + k, n - 1)];
    py[k] = y[std::min(i + k, n - 1)];
  }
  V::store(po, f(V::load(px), V::load(py)));
  std::copy(po, po + (n - i), out + i);
}

template <class V, class F>
void walk(F f, const double* x, double* out, std::size_t n) noexcept {
  constexpr std::size_t L = V::WIDTH;
  std::size_t i = 0;
  for (; i + L <= n; i += L) V::store(out + i, f(V::load(x + i)));
  if (i == n) return;
  double px[L], po[L];
  for (std::size_t k = 0; k < L; ++k) px[k] = x[std::min(i + k, n - 1)];
  V::store(po, f(V::load(px)));
  std::copy(po, po + (n - i), out + i);
}

}  // namespace mcn::bench
