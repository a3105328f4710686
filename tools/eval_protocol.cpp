// SPDX-License-Identifier: MIT
// Parsing and formatting of eval lines: std::from_chars in, hand-written hex out.
#include "tools/eval_protocol.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

#include "matherror/error_table.hpp"
#include "qodx4471.h"
#include "tools/eval_bytes.hpp"
#include "tools/eval_decimal.hpp"

namespace mcn::tools::eval {
namespace {

constexpr std::size_t MAX_TOKENS = 8;  // one more than the longest request, to see excess
constexpr std::size_t FLOAT_DIGITS = 8;
constexpr std::size_t DOUBLE_DIGITS = 16;
constexpr std::size_t LONG_DOUBLE_DIGITS = 20;
constexpr std::size_t SIGN_EXPONENT_DIGITS = 4;
constexpr std::uint64_t DOUBLE_SIGN_BIT = 0x8000'0000'0000'0000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Hex digit values by byte, 0x10 for every byte that is no hex digit: a table lookup
// instead of branches, since random digits defeat branch prediction.
constexpr std::uint8_t NOT_HEX = 0x10;
constexpr std::array<std::uint8_t, 256> HEX_VALUE = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = NOT_HEX;
  for (int c = '0'; c <= '9'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  return t;
}();

unsigned hex_value(char c) { return HEX_VALUE[static_cast<unsigned char>(c)]; }

bool has_hex_prefix(std::string_view t) {
  return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
}

// A 'p' or 'P' anywhere: a hexadecimal literal rather than a bit pattern. A plain loop;
// find_first_of calls memchr once per character.
bool has_binary_exponent(std::string_view t) {
  bool found = false;
  for (char c : t) found |= (c | 0x20) == 'p';
  return found;
}

struct failure {
  std::string_view reason;  // empty: no failure
};

std::size_t digits_of(precision p) {
  switch (p) {
    case precision::f:
      return FLOAT_DIGITS;
    case precision::d:
      return DOUBLE_DIGITS;
    case precision::l:
      return LONG_DOUBLE_DIGITS;
  }
  return 0;
}

// A bit pattern 0x<digits> of precision `p`. Digits are counted first, so a pattern of any
// other width is refused rather than read as a different number.
failure parse_bits(std::string_view t, precision p, value& out) {
  if (t.size() > 0 && (t[0] == '-' || t[0] == '+') && has_hex_prefix(t.substr(1)))
    return {"a bit pattern takes no sign"};
  if (!has_hex_prefix(t)) return {"expected a bit pattern 0x..."};
  const std::string_view digits = t.substr(2);
  if (p == precision::d && digits.size() == DOUBLE_DIGITS && hex16(digits.data(), out.bits)) {
    out.p = p;
    out.sign_exponent = 0;
    return {};
  }
  // One pass: accumulate the digits and collect the NOT_HEX bit of any byte that is none.
  std::uint64_t high = 0, low = 0;
  unsigned bad = 0;
  const std::size_t split =
      p == precision::l && digits.size() == LONG_DOUBLE_DIGITS ? SIGN_EXPONENT_DIGITS : 0;
  for (std::size_t i = 0; i < split; ++i) {
    const unsigned v = hex_value(digits[i]);
    bad |= v;
    high = high << 4 | (v & 0xF);
  }
  for (std::size_t i = split; i < digits.size(); ++i) {
    const unsigned v = hex_value(digits[i]);
    bad |= v;
    low = low << 4 | (v & 0xF);
  }
  if ((bad & NOT_HEX) != 0) return {"bit pattern holds a character that is not a hex digit"};
  if (digits.size() != digits_of(p)) {
    switch (p) {
      case precision::f:
        return {"bit pattern of the wrong width: a float takes 8 hex digits"};
      case precision::d:
        return {"bit pattern of the wrong width: a double takes 16 hex digits"};
      case precision::l:
        return {"bit pattern of the wrong width: a long double takes 20 hex digits"};
    }
  }
  out.p = p;
  out.bits = low;
  out.sign_exponent = static_cast<std::uint16_t>(high);
  return {};
}

// A double argument: a bit pattern, a hexadecimal literal with a binary exponent, or a
// decimal literal (inf and nan included).
failure parse_double(std::string_view t, value& out) {
  // The common form first: a plain 16-digit pattern, with no sign and no 'p' to look for.
  if (t.size() == 2 + DOUBLE_DIGITS && has_hex_prefix(t) && hex16(t.data() + 2, out.bits)) {
    out.p = precision::d;
    out.sign_exponent = 0;
    return {};
  }
  std::string_view body = t;
  const bool negative = !body.empty() && body[0] == '-';
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  if (has_hex_prefix(body) && !has_binary_exponent(body)) return parse_bits(t, precision::d, out);
  double d = 0;
  std::from_chars_result r{};
  const char* end = nullptr;
  if (has_hex_prefix(body)) {
    // from_chars reads hex floats without their 0x; the sign is put back as the sign bit,
    // which is exact for every value.
    const std::string_view digits = body.substr(2);
    if (digits.empty() || digits[0] == '-' || digits[0] == '+')
      return {"not a hexadecimal literal"};
    r = std::from_chars(digits.data(), digits.data() + digits.size(), d, std::chars_format::hex);
    end = digits.data() + digits.size();
    if (r.ec == std::errc::result_out_of_range && r.ptr == end)
      return {"hexadecimal literal outside the double range"};
    if (r.ec != std::errc{} || r.ptr != end) return {"not a hexadecimal literal"};
    std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    if (negative) bits ^= DOUBLE_SIGN_BIT;
    out = {precision::d, bits, 0};
    return {};
  }
  // from_chars reads a minus sign but no plus sign: the plus is dropped here, and a second
  // sign after it is refused below.
  if (!t.empty() && t[0] == '+') {
    t = body;
    if (!t.empty() && t[0] == '-') return {"not a number"};
  }
  if (t.empty() || t[0] == '+') return {"not a number"};
  r = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
  end = t.data() + t.size();
  if (r.ec == std::errc::result_out_of_range && r.ptr == end)
    return {"decimal outside the double range"};
  if (r.ec != std::errc{} || r.ptr != end) return {"not a number"};
  // from_chars accepts nan(...) but drops what the parentheses hold; a NaN with a payload
  // is written as its bit pattern instead, so no payload is silently lost.
  if (t.back() == ')') return {"a NaN payload is written as a bit pattern, not nan(...)"};
  out = {precision::d, std::bit_cast<std::uint64_t>(d), 0};
  return {};
}

template <class Int>
failure parse_int(std::string_view t, Int& out, std::string_view range_reason) {
  // A plus sign is allowed as a minus sign is; from_chars reads neither for unsigned
  // integers and only the minus for signed ones.
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) return {"not a decimal integer"};
  }
  Int v{};
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, 10);
  if (r.ptr != t.data() + t.size() || t.empty()) return {"not a decimal integer"};
  if (r.ec == std::errc::result_out_of_range) return {range_reason};
  if (r.ec != std::errc{}) return {"not a decimal integer"};
  out = v;
  return {};
}

// Where each field of a line starts and how long it is, cut at the blank mask: a field is
// a run of clear bits, its first byte where a run starts and its last where one ends, a
// run crossing from one word into the next included. Views are made only for the fields
// a request reads (clearing views of all eight cost more than the parse).
struct fields {
  std::uint16_t at[MAX_TOKENS], size[MAX_TOKENS];
  std::size_t count = 0;
  bool too_many = false;  // more than MAX_TOKENS: `at` and `size` hold the first ones
  std::string_view field(std::string_view line, std::size_t k) const {
    return line.substr(at[k], size[k]);
  }
};
static_assert(MAX_LINE <= UINT16_MAX);

// One bit per byte of the longest line, set for a blank (scan_line).
using blank_bits = std::array<std::uint64_t, MAX_LINE / MASK_BITS + 1>;

fields cut_fields(const blank_bits& blank, std::size_t n) {
  fields f;
  std::size_t lasts = 0;
  std::uint64_t carry = 0;  // whether the byte before this word is inside a field
  const std::size_t words = mask_words(n);
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t inside = ~blank[w];
    const std::uint64_t next = w + 1 < words ? ~blank[w + 1] : 0;
    std::uint64_t starts = inside & ~(inside << 1 | carry);
    std::uint64_t ends = inside & ~(inside >> 1 | next << (MASK_BITS - 1));
    carry = inside >> (MASK_BITS - 1);
    const std::size_t base = w * MASK_BITS;
    for (; starts != 0; starts &= starts - 1) {
      if (f.count == MAX_TOKENS) {
        f.too_many = true;
        return f;
      }
      f.at[f.count++] =
          static_cast<std::uint16_t>(base + static_cast<std::size_t>(std::countr_zero(starts)));
    }
    for (; ends != 0; ends &= ends - 1, ++lasts) {
      const std::size_t last = base + static_cast<std::size_t>(std::countr_zero(ends));
      f.size[lasts] = static_cast<std::uint16_t>(last - f.at[lasts] + 1);
    }
  }
  return f;
}

parsed malformed(std::string_view field, std::string_view reason) {
  parsed p;
  p.status = line_status::malformed;
  p.field = field;
  p.reason = reason;
  return p;
}

// A line too long to read: a blank line or a comment still, or one malformed line.
parsed overlong(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && is_blank(line[first])) ++first;
  if (first == line.size() || line[first] == '#') return {};
  return malformed({}, "line too long");
}

const command_info* find_command(std::string_view name) {
  for (const auto& c : commands)
    if (c.name == name) return &c;
  return nullptr;
}

// P: the precision of the bit patterns. The tag fixes the type behind the pointers;
// another width would be read as something else, so a mismatch is refused. Untyped and
// ignored tags read nothing.
failure parse_precision(std::string_view t, std::uint32_t tag, precision& out) {
  if (t == "f") {
    out = precision::f;
  } else if (t == "d") {
    out = precision::d;
  } else if (t == "l") {
    out = precision::l;
  } else {
    return {"precision is not f, d or l"};
  }
  if (tag >= matherror::TAG_COUNT) return {};
  switch (matherror::error_rows[tag].prec) {
    case matherror::precision::untyped:
      return {};
    case matherror::precision::f32:
      return {out == precision::f ? "" : "the tag's values are float: P is f"};
    case matherror::precision::f64:
      return {out == precision::d ? "" : "the tag's values are double: P is d"};
    case matherror::precision::f80:
      return {out == precision::l ? "" : "the tag's values are long double: P is l"};
  }
  return {};
}

value& value_slot(request& q, arg_slot to) {
  switch (to) {
    case arg_slot::y:
      return q.y;
    case arg_slot::r:
      return q.r;
    case arg_slot::v:
      q.has_v = true;
      return q.v;
    default:
      return q.x;
  }
}

// One argument's field into its slot of the request.
failure parse_argument(const argument& a, std::string_view t, request& q) {
  constexpr std::string_view INT32_RANGE = "outside the signed 32-bit range";
  switch (a.kind) {
    case arg_kind::int32:
      return parse_int(t, a.to == arg_slot::n ? q.n : q.mode, INT32_RANGE);
    case arg_kind::uint32:
      return parse_int(t, q.tag, "outside the unsigned 32-bit range");
    case arg_kind::precision:
      return parse_precision(t, q.tag, q.p);
    case arg_kind::number:
      return parse_double(t, value_slot(q, a.to));
    case arg_kind::bits:
      return parse_bits(t, q.p, value_slot(q, a.to));
  }
  return {};
}

// The request of a line whose fields are cut: its command, then each argument in turn.
parsed parse_request(std::string_view line, const fields& f) {
  const command_info* info = find_command(f.field(line, 0));
  if (info == nullptr) {
    parsed p = malformed({}, "unknown command");
    p.word = f.field(line, 0);
    return p;
  }
  const std::size_t given = f.count - 1;
  if (given < info->min_fields() || given > info->max_fields()) {
    parsed p = malformed({}, "wrong number of fields");
    p.usage = usage_of(*info);
    return p;
  }
  parsed out;
  out.status = line_status::request;
  out.req.cmd = info->cmd;
  for (std::size_t k = 0; k < given; ++k) {
    const argument& a = info->args[k];
    if (const failure bad = parse_argument(a, f.field(line, k + 1), out.req); !bad.reason.empty())
      return malformed(a.name, bad.reason);
  }
  return out;
}

}  // namespace

parsed parse_line(std::string_view line) noexcept {
  // A file from Windows ends its lines in CR LF; the CR is not part of the request.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > MAX_LINE) return overlong(line);
  blank_bits blank;
  const bool unprintable = scan_line(line, blank);
  const fields f = cut_fields(blank, line.size());
  if (f.count == 0 || line[f.at[0]] == '#') return {};
  if (unprintable) return malformed({}, "line holds bytes that are not printable ASCII");
  if (f.too_many) return malformed({}, "too many fields");
  return parse_request(line, f);
}

namespace {

constexpr char HEX[] = "0123456789abcdef";

char* put(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

char* put_hex(char* out, std::uint64_t v, std::size_t digits) {
  if (digits == DOUBLE_DIGITS) return put_hex16(out, v);
  for (std::size_t i = digits; i-- > 0;) {
    out[i] = HEX[v & 0xF];
    v >>= 4;
  }
  return out + digits;
}

char* put_decimal(char* out, std::int64_t v) { return std::to_chars(out, out + 24, v).ptr; }

// The value as a decimal number, shortest form that reads back to the same bits.
char* put_number(char* out, const value& v) {
  switch (v.p) {
    case precision::f:
      return std::to_chars(out, out + 64, std::bit_cast<float>(static_cast<std::uint32_t>(v.bits)))
          .ptr;
    case precision::d:
      return std::to_chars(out, out + 64, std::bit_cast<double>(v.bits)).ptr;
    case precision::l:
      // From the 80-bit fields themselves: the platform's long double may be another format.
      return put_extended_decimal(out, v.sign_exponent, v.bits);
  }
  return out;
}

std::string_view code_name(std::uint32_t code) {
  switch (code) {
    case MCN_EXC_POWER_DOMAIN:
      return "power domain error";
    case MCN_EXC_FLT_DIVIDE_BY_ZERO:
      return "floating-point divide by zero";
    case MCN_EXC_FLT_OVERFLOW:
      return "floating-point overflow";
    case MCN_EXC_FLT_UNDERFLOW:
      return "floating-point underflow";
  }
  return "unknown code";
}

std::string_view type_name(std::int32_t type) {
  // In the order of the record's type values, MCN_DOMAIN to MCN_TLOSS.
  constexpr std::string_view names[] = {"DOMAIN", "SING", "OVERFLOW", "UNDERFLOW", "TLOSS"};
  static_assert(std::size(names) == MCN_TLOSS - MCN_DOMAIN + 1);
  return type >= MCN_DOMAIN && type <= MCN_TLOSS ? names[type - MCN_DOMAIN] : "unknown type";
}

char precision_letter(precision p) {
  switch (p) {
    case precision::f:
      return 'f';
    case precision::d:
      return 'd';
    case precision::l:
      return 'l';
  }
  return '?';
}

}  // namespace

char* format_value(const value& v, char* out) noexcept {
  out = put(out, "0x");
  switch (v.p) {
    case precision::f:
      return put_hex(out, v.bits, FLOAT_DIGITS);
    case precision::d:
      return put_hex(out, v.bits, DOUBLE_DIGITS);
    case precision::l:
      out = put_hex(out, v.sign_exponent, SIGN_EXPONENT_DIGITS);
      return put_hex(out, v.bits, DOUBLE_DIGITS);
  }
  return out;
}

char* format_shown_line(std::string_view line, char* out) noexcept {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  for (char c : line.substr(0, MAX_LINE)) *out++ = (c >= ' ' && c <= '~') || c == '\t' ? c : '?';
  *out++ = '\n';
  return out;
}

char* format_response(const response& resp, bool pretty, std::string_view line,
                      char* out) noexcept {
  if (pretty) {
    out = format_shown_line(line, out);
    out = put(out, "    -> ");
  }
  out = put(out, "result=");
  out = format_value(resp.result, out);
  if (pretty) {
    out = put(out, " (");
    out = put_number(out, resp.result);
    *out++ = ')';
  }
  for (std::size_t i = 0; i < resp.raise_count && i < MAX_RAISES; ++i) {
    out = put(out, " raise=0x");
    out = put_hex(out, resp.raises[i], FLOAT_DIGITS);
    if (pretty) {
      out = put(out, " (");
      out = put(out, code_name(resp.raises[i]));
      *out++ = ')';
    }
  }
  for (std::size_t i = 0; i < resp.hook_count && i < MAX_HOOKS; ++i) {
    const hook_call& h = resp.hooks[i];
    out = put(out, " hook=");
    *out++ = precision_letter(h.p);
    *out++ = ',';
    out = put_decimal(out, h.type);
    *out++ = ',';
    out = put(out, std::string_view(h.name.data(), ::strnlen(h.name.data(), MAX_NAME)));
    for (const value* v : {&h.arg1, &h.arg2, &h.retval}) {
      *out++ = ',';
      out = format_value(*v, out);
    }
    if (pretty) {
      out = put(out, " (");
      out = put(out, type_name(h.type));
      for (const value* v : {&h.arg1, &h.arg2, &h.retval}) {
        out = put(out, v == &h.arg1 ? "; " : ", ");
        out = put_number(out, *v);
      }
      *out++ = ')';
    }
  }
  *out++ = '\n';
  return out;
}

char* format_malformed(const parsed& p, bool pretty, std::string_view line, char* out,
                       std::size_t line_number) noexcept {
  if (pretty) {
    out = format_shown_line(line, out);
    out = put(out, "    -> ");
  }
  out = put(out, "error: ");
  if (pretty && line_number != 0) {
    out = put(out, "line ");
    out = put_decimal(out, static_cast<std::int64_t>(line_number));
    out = put(out, ": ");
  }
  if (!p.field.empty()) {
    out = put(out, p.field);
    out = put(out, ": ");
  }
  out = put(out, p.reason);
  if (!p.word.empty()) {
    *out++ = ' ';
    out = put(out, p.word);
  }
  if (!p.usage.empty()) {
    out = put(out, " (");
    out = put(out, p.usage);
    *out++ = ')';
  }
  *out++ = '\n';
  return out;
}

}  // namespace mcn::tools::eval
