// SPDX-License-Identifier: MIT
// The exception record handed to a matherr hook, in its three forms.
//
// The double form is host interface: it is math_exception_record of qodx4471.h itself. The
// float and long-double forms are the module's own and keep its fields in its order with
// the value type swapped; the long-double form holds x87 80-bit values in 16-byte slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qodx4471.h"

namespace mcn::matherror {

// An x87 extended value as raw words: 64-bit significand with explicit integer bit, then
// sign and 15-bit exponent. No long double arithmetic anywhere, so the layout does not
// depend on the compiler's idea of long double; only the first 10 bytes of the slot are
// ever read or written.
struct alignas(16) x87_extended {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  bool operator==(const x87_extended&) const = default;
};
static_assert(sizeof(x87_extended) == 16);
static_assert(offsetof(x87_extended, sign_exponent) == 8);

namespace detail {

template <class V>
struct record_of {
  struct type {
    decltype(::math_exception_record::type) type;
    decltype(::math_exception_record::name) name;
    V arg1;
    V arg2;
    V retval;
  };
};
template <>
struct record_of<double> {
  using type = ::math_exception_record;
};

}  // namespace detail

// The record of precision V: float, double or x87_extended.
template <class V>
using math_exception_record = typename detail::record_of<V>::type;

using record_float = math_exception_record<float>;
using record_double = math_exception_record<double>;
using record_long_double = math_exception_record<x87_extended>;

// The narrower and wider forms follow the double form's field order with natural alignment.
static_assert(offsetof(record_float, name) == offsetof(record_double, name));
static_assert(offsetof(record_float, arg1) == offsetof(record_double, arg1));
static_assert(sizeof(record_float) == 32);
static_assert(offsetof(record_long_double, name) == offsetof(record_double, name));
static_assert(offsetof(record_long_double, arg1) == 16);
static_assert(offsetof(record_long_double, retval) == 48);
static_assert(sizeof(record_long_double) == 64);

}  // namespace mcn::matherror
