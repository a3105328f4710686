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

// The first byte at or after `from` that is a blank (`want_blank`) or is none; n if none.
std::size_t next_byte(const blank_bits& blank, std::size_t from, std::size_t n, bool want_blank) {
  while (from < n) {
    std::uint64_t w = blank[from / MASK_BITS];
    if (!want_blank) w = ~w;
    w &= ~std::uint64_t{0} << (from % MASK_BITS);
    if (w != 0) {
      const std::size_t at =
          from / MASK_BITS * MASK_BITS + static_cast<std::size_t>(std::countr_zero(w));
      return at < n ? at : n;
    }
    from = from / MASK_BITS * MASK_BITS + MASK_BITS;
  }
  return n;
}

parsed malformed(std::string_view field, std::string_view reason) {
  parsed p;
  p.status = line_status::malformed;
  p.field = field;
  p.reason = reason;
  return p;
}

}  // namespace

parsed parse_line(std::string_view line) noexcept {
  // A file from Windows ends its lines in CR LF; the CR is not part of the request.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t n = line.size();
  if (n > MAX_LINE) {
    // Only a blank line or a comment may be this long.
    std::size_t first = 0;
    while (first < n && is_blank(line[first])) ++first;
    if (first == n || line[first] == '#') return {};
    return malformed({}, "line too long");
  }
  blank_bits blank;
  const bool unprintable = scan_line(line, blank);
  const std::size_t first = next_byte(blank, 0, n, false);
  if (first == n || line[first] == '#') return {};
  if (unprintable) return malformed({}, "line holds bytes that are not printable ASCII");

  // Where each field starts and how long it is; left uninitialised past `count`, which
  // every use is below (clearing views of all eight fields cost more than the parse).
  std::uint16_t field_at[MAX_TOKENS], field_size[MAX_TOKENS];
  static_assert(MAX_LINE <= UINT16_MAX);
  std::size_t count = 0;
  if (n <= MASK_BITS) {
    // One word holds the line: each field is a run of clear bits, its first and last byte
    // found by the run's edges, and the number of runs is known before any is cut.
    const std::uint64_t inside = ~blank[0];
    std::uint64_t starts = inside & ~(inside << 1), lasts = inside & ~(inside >> 1);
    count = static_cast<std::size_t>(std::popcount(starts));
    if (count > MAX_TOKENS) return malformed({}, "too many fields");
    for (std::size_t k = 0; k < count; ++k) {
      const int at = std::countr_zero(starts), last = std::countr_zero(lasts);
      field_at[k] = static_cast<std::uint16_t>(at);
      field_size[k] = static_cast<std::uint16_t>(last - at + 1);
      starts &= starts - 1;
      lasts &= lasts - 1;
    }
  } else {
    for (std::size_t i = first; i < n;) {
      const std::size_t end = next_byte(blank, i, n, true);
      if (count == MAX_TOKENS) return malformed({}, "too many fields");
      field_at[count] = static_cast<std::uint16_t>(i);
      field_size[count++] = static_cast<std::uint16_t>(end - i);
      i = next_byte(blank, end, n, false);
    }
  }
  const auto tok = [&](std::size_t k) { return line.substr(field_at[k], field_size[k]); };

  const command_info* info = nullptr;
  for (const auto& c : commands)
    if (c.name == tok(0)) info = &c;
  if (info == nullptr) {
    parsed p = malformed({}, "unknown command");
    p.word = tok(0);
    return p;
  }
  const std::size_t fields = count - 1;
  if (fields < info->min_fields || fields > info->max_fields) {
    parsed p = malformed({}, "wrong number of fields");
    p.usage = info->usage;
    return p;
  }

  parsed out;
  out.status = line_status::request;
  request& q = out.req;
  q.cmd = info->cmd;
  failure f;
  const auto fail = [&](std::string_view field) { return malformed(field, f.reason); };
  switch (info->cmd) {
    case command::mode:
      if (f = parse_int(tok(1), q.mode, "outside the signed 32-bit range"); !f.reason.empty())
        return fail("M");
      break;
    case command::power:
      if (f = parse_double(tok(1), q.x); !f.reason.empty()) return fail("X");
      if (f = parse_double(tok(2), q.y); !f.reason.empty()) return fail("Y");
      break;
    case command::exp_guarded:
      if (f = parse_double(tok(1), q.x); !f.reason.empty()) return fail("X");
      break;
    case command::scale_by_pow2:
      if (f = parse_double(tok(1), q.x); !f.reason.empty()) return fail("X");
      if (f = parse_int(tok(2), q.n, "outside the signed 32-bit range"); !f.reason.empty())
        return fail("N");
      break;
    case command::log:
      if (f = parse_double(tok(1), q.x); !f.reason.empty()) return fail("X");
      q.has_v = fields == 2;
      if (q.has_v)
        if (f = parse_double(tok(2), q.v); !f.reason.empty()) return fail("V");
      break;
    case command::error: {
      if (f = parse_int(tok(1), q.tag, "outside the unsigned 32-bit range"); !f.reason.empty())
        return fail("TAG");
      if (tok(2) == "f") {
        q.p = precision::f;
      } else if (tok(2) == "d") {
        q.p = precision::d;
      } else if (tok(2) == "l") {
        q.p = precision::l;
      } else {
        return malformed("P", "precision is not f, d or l");
      }
      // The tag fixes the type behind the pointers; another width would be read as
      // something else, so a mismatch is refused. Untyped and ignored tags read nothing.
      if (q.tag < matherror::TAG_COUNT) {
        switch (matherror::error_rows[q.tag].prec) {
          case matherror::precision::untyped:
            break;
          case matherror::precision::f32:
            if (q.p != precision::f) return malformed("P", "the tag's values are float: P is f");
            break;
          case matherror::precision::f64:
            if (q.p != precision::d) return malformed("P", "the tag's values are double: P is d");
            break;
          case matherror::precision::f80:
            if (q.p != precision::l)
              return malformed("P", "the tag's values are long double: P is l");
            break;
        }
      }
      if (f = parse_bits(tok(3), q.p, q.x); !f.reason.empty()) return fail("A1");
      if (f = parse_bits(tok(4), q.p, q.y); !f.reason.empty()) return fail("A2");
      if (f = parse_bits(tok(5), q.p, q.r); !f.reason.empty()) return fail("R");
      q.has_v = fields == 6;
      if (q.has_v)
        if (f = parse_bits(tok(6), q.p, q.v); !f.reason.empty()) return fail("V");
      break;
    }
  }
  return out;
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
