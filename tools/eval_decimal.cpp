// SPDX-License-Identifier: MIT
// The shortest decimal of an 80-bit extended value, by exact integer arithmetic.
//
// The value is v = f * 2^e. Every decimal inside v's rounding interval, the numbers that
// read back to v, reads as v; the digits come from free-format generation: with v, the
// interval's half-widths below and above (m-, m+) and the scale s as integers, v/s = r/s is
// in [0.1, 1) after scaling by 10^k, and each step multiplies r, m- and m+ by ten and
// takes the next digit. The generation stops at the first digit where the interval holds a
// decimal of that length: the digit itself (r < m-, the lower neighbour) or the digit plus
// one (r + m+ > s, the upper neighbour), and where both are inside, the nearer, an even
// digit on a tie. The interval's ends are inside when f is even (ties to even read back to
// f).
#include "tools/eval_decimal.hpp"

#include <bit>

namespace mcn::tools::eval {
namespace {

// The 80-bit format's fields.
constexpr std::uint16_t SIGN_BIT = 0x8000;
constexpr std::uint16_t EXPONENT_FIELD = 0x7FFF;  // all ones: infinities and NaNs
constexpr int EXPONENT_BIAS = 16383;
constexpr int FRACTION_BITS = 63;  // below the explicit integer bit
constexpr std::uint64_t INTEGER_BIT = std::uint64_t{1} << FRACTION_BITS;

// Unsigned integers of up to WORDS 32-bit words, least significant first. The largest are
// below 2^16520: the least subnormal's scale, 2^16447, its r times 10^4950, and ten times
// either in a digit step.
constexpr std::size_t WORDS = 528;
constexpr int WORD_BITS = 32;

struct big {
  std::uint32_t w[WORDS];
  std::size_t n = 0;  // words in use; the top one is not zero
};

void trim(big& a) noexcept {
  while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

void set(big& a, std::uint64_t v) noexcept {
  a.w[0] = static_cast<std::uint32_t>(v);
  a.w[1] = static_cast<std::uint32_t>(v >> WORD_BITS);
  a.n = 2;
  trim(a);
}

void shift_left(big& a, unsigned by) noexcept {
  if (a.n == 0) return;
  const std::size_t words = by / WORD_BITS;
  const unsigned bits = by % WORD_BITS;
  a.w[a.n] = 0;
  for (std::size_t i = a.n + 1; i-- > 0;) {
    const std::uint32_t low = i > 0 && bits != 0 ? a.w[i - 1] >> (WORD_BITS - bits) : 0;
    a.w[i + words] = (bits == 0 ? a.w[i] : a.w[i] << bits) | low;
  }
  for (std::size_t i = 0; i < words; ++i) a.w[i] = 0;
  a.n += words + 1;
  trim(a);
}

void multiply(big& a, std::uint32_t m) noexcept {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < a.n; ++i) {
    const std::uint64_t p = std::uint64_t{a.w[i]} * m + carry;
    a.w[i] = static_cast<std::uint32_t>(p);
    carry = p >> WORD_BITS;
  }
  if (carry != 0) a.w[a.n++] = static_cast<std::uint32_t>(carry);
}

void multiply_pow10(big& a, unsigned k) noexcept {
  constexpr std::uint32_t TEN9 = 1'000'000'000;
  for (; k >= 9; k -= 9) multiply(a, TEN9);
  std::uint32_t rest = 1;
  for (; k > 0; --k) rest *= 10;
  multiply(a, rest);
}

int compare(const big& a, const big& b) noexcept {
  if (a.n != b.n) return a.n < b.n ? -1 : 1;
  for (std::size_t i = a.n; i-- > 0;)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

void add(big& out, const big& a, const big& b) noexcept {
  const std::size_t n = a.n > b.n ? a.n : b.n;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t s = std::uint64_t{i < a.n ? a.w[i] : 0u} + (i < b.n ? b.w[i] : 0u) + carry;
    out.w[i] = static_cast<std::uint32_t>(s);
    carry = s >> WORD_BITS;
  }
  out.n = n;
  if (carry != 0) out.w[out.n++] = static_cast<std::uint32_t>(carry);
}

// a /= d, returning the remainder.
std::uint32_t divide(big& a, std::uint32_t d) noexcept {
  std::uint64_t rest = 0;
  for (std::size_t i = a.n; i-- > 0;) {
    const std::uint64_t part = rest << WORD_BITS | a.w[i];
    a.w[i] = static_cast<std::uint32_t>(part / d);
    rest = part % d;
  }
  trim(a);
  return static_cast<std::uint32_t>(rest);
}

// a -= b, for a >= b.
void subtract(big& a, const big& b) noexcept {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.n; ++i) {
    const std::uint64_t d = std::uint64_t{a.w[i]} - (i < b.n ? b.w[i] : 0u) - borrow;
    a.w[i] = static_cast<std::uint32_t>(d);
    borrow = d >> 63;
  }
  trim(a);
}

// Whether a + b reaches c: above it, or at it when `at_counts`.
bool sum_reaches(const big& a, const big& b, const big& c, bool at_counts) noexcept {
  big sum;
  add(sum, a, b);
  const int order = compare(sum, c);
  return order > 0 || (at_counts && order == 0);
}

struct decimal {
  char digits[28];  // 21 shortest digits, or a whole number below 10^26
  int count = 0;
  int exponent = 0;  // the value is 0.digits * 10^exponent
};

// The shortest nearest decimal of f * 2^e (f > 0). `narrow_below`: the value is a power of
// two above the least normal one, whose neighbour below is half as far as the one above.
void shortest(std::uint64_t f, int e, bool narrow_below, decimal& out) noexcept {
  const bool ends_inside = (f & 1) == 0;
  // r/s = v, m_minus/s and m_plus/s the half-widths of the interval; all doubled, or
  // quadrupled with a narrow side, so that they are integers.
  big r, s, m_minus, m_plus;
  const unsigned widen = narrow_below ? 2 : 1;
  set(r, f);
  set(s, 1);
  set(m_minus, 1);
  if (e >= 0) {
    shift_left(r, static_cast<unsigned>(e) + widen);
    shift_left(s, widen);
    shift_left(m_minus, static_cast<unsigned>(e));
  } else {
    shift_left(r, widen);
    shift_left(s, static_cast<unsigned>(-e) + widen);
  }
  m_plus = m_minus;
  if (narrow_below) shift_left(m_plus, 1);

  // k from the binary exponent: 10^k is at least v's interval top, and k is at most one
  // below the least such power (log10(2) rounded; the margin keeps an exact power below).
  constexpr double LOG10_2 = 0.30102999566398119521;
  const int top_bit = e + 63 - std::countl_zero(f);
  const double estimate = top_bit * LOG10_2 - 1e-10;
  int k = static_cast<int>(estimate);
  if (static_cast<double>(k) < estimate) ++k;  // the ceiling
  if (k >= 0) {
    multiply_pow10(s, static_cast<unsigned>(k));
  } else {
    multiply_pow10(r, static_cast<unsigned>(-k));
    multiply_pow10(m_minus, static_cast<unsigned>(-k));
    multiply_pow10(m_plus, static_cast<unsigned>(-k));
  }
  if (sum_reaches(r, m_plus, s, ends_inside)) {
    multiply(s, 10);
    ++k;
  }
  out.exponent = k;
  out.count = 0;

  for (;;) {
    multiply(r, 10);
    multiply(m_minus, 10);
    multiply(m_plus, 10);
    int digit = 0;
    while (compare(r, s) >= 0) {
      subtract(r, s);
      ++digit;
    }
    const int below = compare(r, m_minus);
    const bool low_inside = below < 0 || (ends_inside && below == 0);
    const bool high_inside = sum_reaches(r, m_plus, s, ends_inside);
    if (!low_inside && !high_inside) {
      out.digits[out.count++] = static_cast<char>('0' + digit);
      continue;
    }
    if (low_inside && high_inside) {
      big twice = r;
      multiply(twice, 2);
      const int half = compare(twice, s);
      if (half > 0 || (half == 0 && digit % 2 != 0)) ++digit;
    } else if (high_inside) {
      ++digit;
    }
    out.digits[out.count++] = static_cast<char>('0' + digit);
    break;
  }
  // A last digit raised to ten carries into the digits before it.
  int i = out.count - 1;
  while (out.digits[i] > '9') {
    out.digits[i] = '0';
    if (i == 0) {
      for (int j = out.count; j > 0; --j) out.digits[j] = out.digits[j - 1];
      out.digits[0] = '1';
      ++out.count;
      ++out.exponent;
      break;
    }
    ++out.digits[--i];
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
}

// The digits of f * 2^e, a whole number below 10^26, all of them.
void whole_number(std::uint64_t f, int e, decimal& out) noexcept {
  big v;
  set(v, e >= 0 ? f : f >> -e);
  if (e > 0) shift_left(v, static_cast<unsigned>(e));
  char reversed[sizeof out.digits];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + divide(v, 10));
  } while (v.n > 0);
  for (int i = 0; i < n; ++i) out.digits[i] = reversed[n - 1 - i];
  out.count = n;
  out.exponent = n;
}

char* put(char* out, const char* text) noexcept {
  while (*text != '\0') *out++ = *text++;
  return out;
}

char* put_digits(char* out, const char* digits, int count) noexcept {
  for (int i = 0; i < count; ++i) *out++ = digits[i];
  return out;
}

// The shortest digits d of f * 2^e in fixed or scientific notation, whichever is shorter
// (fixed on a tie). A whole number in fixed notation is written with all of its digits
// rather than the shortest ones padded with zeros: the same length, and the exact value.
char* put_notation(char* out, decimal d, std::uint64_t f, int e) noexcept {
  int n = d.count;
  const int x = d.exponent - 1;  // the scientific exponent
  const int magnitude = x < 0 ? -x : x;
  const int exponent_digits = magnitude >= 1000 ? 4 : magnitude >= 100 ? 3 : 2;
  const int scientific = n + (n > 1 ? 1 : 0) + 2 + exponent_digits;
  const int fixed = x >= n - 1 ? x + 1 : x >= 0 ? n + 1 : n + 1 - x;
  if (fixed <= scientific) {
    if (x >= n - 1) {
      whole_number(f, e, d);
      n = d.count;
      out = put_digits(out, d.digits, n);
    } else if (x >= 0) {
      out = put_digits(out, d.digits, x + 1);
      *out++ = '.';
      out = put_digits(out, d.digits + x + 1, n - x - 1);
    } else {
      out = put(out, "0.");
      for (int i = -1; i > x; --i) *out++ = '0';
      out = put_digits(out, d.digits, n);
    }
    return out;
  }
  *out++ = d.digits[0];
  if (n > 1) {
    *out++ = '.';
    out = put_digits(out, d.digits + 1, n - 1);
  }
  *out++ = 'e';
  *out++ = x < 0 ? '-' : '+';
  char text[4];
  int len = 0;
  for (int m = magnitude; len < exponent_digits; m /= 10)
    text[len++] = static_cast<char>('0' + m % 10);
  while (len > 0) *out++ = text[--len];
  return out;
}

}  // namespace

char* put_extended_decimal(char* out, std::uint16_t sign_exponent,
                           std::uint64_t significand) noexcept {
  const int field = sign_exponent & EXPONENT_FIELD;
  const bool negative = (sign_exponent & SIGN_BIT) != 0;
  const bool integer_bit = (significand & INTEGER_BIT) != 0;
  const bool number = field == 0 || (field != EXPONENT_FIELD && integer_bit);
  if (negative) *out++ = '-';
  if (field == EXPONENT_FIELD && significand == INTEGER_BIT) return put(out, "inf");
  if (!number) return put(out, "nan");
  if (significand == 0) return put(out, "0");
  // A zero field counts as the least normal exponent, with or without the integer bit.
  const int e = (field == 0 ? 1 : field) - EXPONENT_BIAS - FRACTION_BITS;
  decimal d;
  shortest(significand, e, significand == INTEGER_BIT && field > 1, d);
  return put_notation(out, d, significand, e);
}

}  // namespace mcn::tools::eval
