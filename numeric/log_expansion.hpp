// SPDX-License-Identifier: MIT
// The exact arithmetic of the logarithm's accurate evaluation (log_accurate.cpp): error-free
// sums and products of doubles, floating-point expansions and their compression, and the
// rounding of a triple-double to nearest. Apart so that the tests can check the properties
// the accurate stage's proof takes from them (log_accurate_lemmas_test.cpp): the exactness
// of the products, the truncation of a compressed expansion to three components, and the
// final rounding.
//
// Values are floating-point expansions: components in increasing magnitude, pairwise
// non-overlapping, whose exact sum is the value.
#pragma once

#include "numeric/double_bits.hpp"
#include "numeric/log_positive.hpp"

namespace mcn::numeric::detail::log_expansion {

inline constexpr double VELTKAMP_SPLITTER = 134217729.0;  // 2^27 + 1

struct pair {
  double hi, lo;
};

// s + e == a + b exactly, for any a and b (no overflow).
inline pair two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// s + e == a + b exactly when |a| >= |b| (or a == 0).
inline pair fast_two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double e = b - (s - a);
  return {s, e};
}

// a == hi + lo with hi holding the top 26 bits: products of two halves are exact.
inline pair split(double a) noexcept {
  const double c = VELTKAMP_SPLITTER * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// p + e == a * b exactly (Dekker), for operands far from overflow and underflow.
inline pair two_prod(double a, double b) noexcept {
  const double p = a * b;
  const pair as = split(a);
  const pair bs = split(b);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

inline constexpr int EXPANSION_CAPACITY = 16;

struct expansion {
  double c[EXPANSION_CAPACITY];  // c[0] smallest; only c[0..n) are meaningful
  int n;
};

// The exact sum of the N terms b[0], b[1], ... as an expansion of N components: each term
// in turn added by Shewchuk's expansion growth. Zero components are kept, so every size is
// known when compiling, the loops unroll and the components stay in registers; compress
// drops them (adding a zero is exact and leaves the running sum as it is, so the non-zero
// components and the compressed result are those of a growth that drops them at once, and
// the data-dependent branches that dropping needs, mispredicted about as often as taken, are
// left to compress alone).
template <int N>
inline expansion sum_exactly(const double (&b)[N]) noexcept {
  static_assert(N <= EXPANSION_CAPACITY);
  double c[N];
#pragma GCC unroll 16
  for (int k = 0; k < N; ++k) {
    double q = b[k];
#pragma GCC unroll 16
    for (int i = 0; i < k; ++i) {
      const pair s = two_sum(q, c[i]);
      q = s.hi;
      c[i] = s.lo;
    }
    c[k] = q;
  }
  expansion e;
  e.n = N;
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) e.c[i] = c[i];
  return e;
}

// Rewrites e with the same exact sum so that its largest component approximates the
// sum to within an ulp and every component is non-overlapping (Shewchuk's compression).
inline void compress(expansion& e) noexcept {
  if (e.n <= 1) return;
  double g[EXPANSION_CAPACITY];
  int bottom = e.n - 1;
  double q = e.c[e.n - 1];
  for (int i = e.n - 2; i >= 0; --i) {
    const pair s = fast_two_sum(q, e.c[i]);
    if (s.lo != 0) {
      g[bottom--] = s.hi;
      q = s.lo;
    } else {
      q = s.hi;
    }
  }
  g[bottom] = q;
  int top = 0;
  for (int i = bottom + 1; i < e.n; ++i) {
    const pair s = fast_two_sum(g[i], q);
    q = s.hi;
    if (s.lo != 0) e.c[top++] = s.lo;
  }
  e.c[top++] = q;
  e.n = top;
}

// The three largest components of a compressed expansion, largest first.
inline log_triple top_three(const expansion& e) noexcept {
  log_triple r{0.0, 0.0, 0.0};
  if (e.n >= 1) r.h = e.c[e.n - 1];
  if (e.n >= 2) r.m = e.c[e.n - 2];
  if (e.n >= 3) r.l = e.c[e.n - 3];
  return r;
}

// The exact sum of the terms, compressed and truncated to its three largest components.
template <int N>
inline log_triple compressed(const double (&terms)[N]) noexcept {
  expansion e = sum_exactly(terms);
  compress(e);
  return top_three(e);
}
// Rounds h + m + l to nearest. The tail m + l is first rounded to odd: its last bit then
// records whether anything was lost, so the final addition cannot mistake a value near a
// midpoint for the midpoint itself.
inline double round_triple(const log_triple& v) noexcept {
  const pair s = fast_two_sum(v.h, v.m);
  const pair u = two_sum(s.lo, v.l);
  double tail = u.hi;
  if (u.lo != 0 && (bits(tail) & 1) == 0) {
    // Same sign: move away from zero by one ulp; opposite signs: toward zero.
    const bool same_sign = (bits(tail) ^ bits(u.lo)) >> 63 == 0;
    tail = from_bits(same_sign ? bits(tail) + 1 : bits(tail) - 1);
  }
  return s.hi + tail;
}
}  // namespace mcn::numeric::detail::log_expansion
