// The exception record handed to a matherr hook, one template over the three value types.
//
// The double form is host interface: type at 0, name at 8, arg1 at 16, arg2 at 24, retval
// at 32, 40 bytes. The long-double form holds x87 80-bit values in 16-byte slots; only
// their first 10 bytes are ever read or written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mcn::matherror {

// An x87 extended value as raw words: 64-bit significand with explicit integer bit, then
// sign and 15-bit exponent. No long double arithmetic anywhere, so the layout does not
// depend on the compiler's idea of long double.
struct alignas(16) x87_extended {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  bool operator==(const x87_extended&) const = default;
};
static_assert(sizeof(x87_extended) == 16);
static_assert(offsetof(x87_extended, sign_exponent) == 8);

// The meaningful bytes of an x87_extended slot.
inline constexpr std::size_t X87_VALUE_BYTES = 10;

template <class V>
struct math_exception_record {
  std::int32_t type;  // 1 DOMAIN, 2 SING, 3 OVERFLOW, 4 UNDERFLOW, 5 TLOSS
  const char* name;   // reporting function, static text of the module
  V arg1;
  V arg2;
  V retval;  // the substitute on entry; the hook may overwrite it
};

using record_float = math_exception_record<float>;
using record_double = math_exception_record<double>;
using record_long_double = math_exception_record<x87_extended>;

static_assert(offsetof(record_double, type) == 0);
static_assert(offsetof(record_double, name) == 8);
static_assert(offsetof(record_double, arg1) == 16);
static_assert(offsetof(record_double, arg2) == 24);
static_assert(offsetof(record_double, retval) == 32);
static_assert(sizeof(record_double) == 40);
static_assert(offsetof(record_float, arg1) == 16 && sizeof(record_float) == 32);
static_assert(offsetof(record_long_double, arg1) == 16);
static_assert(offsetof(record_long_double, retval) == 48);
static_assert(sizeof(record_long_double) == 64);

}  // namespace mcn::matherror
