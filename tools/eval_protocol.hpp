// SPDX-License-Identifier: MIT
// The mcn eval line protocol: one request per line in, one result line per request out.
//
// Parsing and formatting work on caller-supplied text and buffers, with no allocation and
// no I/O, so the tool, the tests and a fuzzer all drive the same code on plain strings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mcn::tools::eval {

enum class precision : std::uint8_t { f, d, l };

// A value of one precision as raw bits: float in the low 32 bits of `bits`, double in all
// of them, long double as its 64-bit significand plus the sign and exponent field.
struct value {
  precision p = precision::d;
  std::uint64_t bits = 0;
  std::uint16_t sign_exponent = 0;
  bool operator==(const value&) const = default;
};

enum class command : std::uint8_t { mode, power, exp_guarded, scale_by_pow2, log, error };

// How an argument's field is read.
enum class arg_kind : std::uint8_t {
  int32,      // a signed 32-bit decimal integer
  uint32,     // an unsigned 32-bit decimal integer
  precision,  // f, d or l; an error tag that fixes its values' type fixes it too
  number,     // a double: a bit pattern, a hexadecimal literal or a decimal literal
  bits,       // a bit pattern of the request's precision
};

// The part of the request an argument fills (request's members of the same names).
enum class arg_slot : std::uint8_t { mode, n, tag, p, x, y, r, v };

struct argument {
  std::string_view name;  // as the usage and the messages name it
  arg_kind kind;
  arg_slot to;
  bool optional = false;  // may be left out; only the last arguments are
};

inline constexpr std::size_t MAX_ARGS = 6;

// One row per command: the parser, the formatter and --help all read this table. Its
// arguments, in order, give the command's fields and their number.
struct command_info {
  std::string_view name;
  command cmd;
  std::array<argument, MAX_ARGS> args;  // the unused ones have no name
  std::string_view summary;

  constexpr std::size_t max_fields() const {
    std::size_t n = 0;
    while (n < args.size() && !args[n].name.empty()) ++n;
    return n;
  }
  constexpr std::size_t min_fields() const {
    std::size_t n = max_fields();
    while (n > 0 && args[n - 1].optional) --n;
    return n;
  }
};

namespace table {
using k = arg_kind;
using s = arg_slot;
constexpr bool OPTIONAL = true;
inline constexpr std::array<command_info, 6> commands{{
    {"mode",
     command::mode,
     {{{"M", k::int32, s::mode}}},
     "set lib_version_mode (signed 32-bit) for the following requests; no output"},
    {"power",
     command::power,
     {{{"X", k::number, s::x}, {"Y", k::number, s::y}}},
     "power(x, y): x raised to the power y"},
    {"exp_guarded",
     command::exp_guarded,
     {{{"X", k::number, s::x}}},
     "exp_guarded(x): e^x of power's large-exponent path"},
    {"scale_by_pow2",
     command::scale_by_pow2,
     {{{"X", k::number, s::x}, {"N", k::int32, s::n}}},
     "scale_by_pow2(x, n): x*2^n by rewriting the exponent field"},
    {"log",
     command::log,
     {{{"X", k::number, s::x}, {"V", k::number, s::v, OPTIONAL}}},
     "log(x); a hook called on its error path writes V into the record's retval"},
    {"error",
     command::error,
     {{{"TAG", k::uint32, s::tag},
       {"P", k::precision, s::p},
       {"A1", k::bits, s::x},
       {"A2", k::bits, s::y},
       {"R", k::bits, s::r},
       {"V", k::bits, s::v, OPTIONAL}}},
     "math_error_support(&A1, &A2, &R, TAG) in precision P (f, d or l); the hook writes V"},
}};

// Each row is in command order, and each argument fills a slot of its own type, once.
consteval bool rows_fit() {
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const command_info& c = commands[i];
    if (static_cast<std::size_t>(c.cmd) != i) return false;
    for (std::size_t a = 0; a < c.max_fields(); ++a) {
      const argument& arg = c.args[a];
      const bool fits = arg.kind == k::int32       ? arg.to == s::mode || arg.to == s::n
                        : arg.kind == k::uint32    ? arg.to == s::tag
                        : arg.kind == k::precision ? arg.to == s::p
                                                   : arg.to >= s::x;
      if (!fits || (a + 1 < c.max_fields() && arg.optional && !c.args[a + 1].optional))
        return false;
      for (std::size_t b = 0; b < a; ++b)
        if (c.args[b].to == arg.to) return false;
    }
  }
  return true;
}
static_assert(rows_fit(), "a command row is out of order or an argument fills the wrong slot");

// "error TAG P A1 A2 R [V]": the name and the arguments, the optional ones in brackets.
struct usage_text {
  std::array<char, 40> chars{};
  std::size_t size = 0;
  constexpr void add(std::string_view text) {
    for (char c : text) chars[size++] = c;  // past the array: no constant, so no build
  }
};
consteval std::array<usage_text, commands.size()> make_usages() {
  std::array<usage_text, commands.size()> out{};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    out[i].add(commands[i].name);
    for (std::size_t a = 0; a < commands[i].max_fields(); ++a) {
      const argument& arg = commands[i].args[a];
      out[i].add(arg.optional ? " [" : " ");
      out[i].add(arg.name);
      if (arg.optional) out[i].add("]");
    }
  }
  return out;
}
inline constexpr auto usages = make_usages();
}  // namespace table

using table::commands;

constexpr std::string_view usage_of(const command_info& c) {
  const table::usage_text& u = table::usages[static_cast<std::size_t>(c.cmd)];
  return {u.chars.data(), u.size};
}

struct request {
  command cmd = command::mode;
  std::int32_t mode = 0;  // mode M
  std::int32_t n = 0;     // scale_by_pow2 N
  std::uint32_t tag = 0;  // error TAG
  precision p = precision::d;
  value x, y;          // first and second argument (error: A1, A2)
  value r;             // error: the provisional result R
  bool has_v = false;  // log and error: the value the hook writes into retval
  value v;
};

enum class line_status : std::uint8_t {
  request,    // `req` holds the request
  nothing,    // blank line or comment
  malformed,  // `reason`, with `field` or `usage` when they apply, says what is wrong
};

struct parsed {
  line_status status = line_status::nothing;
  request req;
  std::string_view field;  // the field at fault, as the usage names it
  std::string_view reason;
  std::string_view word;   // the word at fault, named after the reason (an unknown command)
  std::string_view usage;  // set when the number of fields is wrong
};

// Longest line the tool reads; a longer one is one malformed line.
inline constexpr std::size_t MAX_LINE = 4096;

parsed parse_line(std::string_view line) noexcept;

// What one request did: its result, each exception raised and each hook call, in order.
inline constexpr std::size_t MAX_RAISES = 8;
inline constexpr std::size_t MAX_HOOKS = 4;
inline constexpr std::size_t MAX_NAME = 31;

struct hook_call {
  precision p = precision::d;
  std::int32_t type = 0;
  std::array<char, MAX_NAME + 1> name{};  // NUL-terminated, non-printable bytes as '?'
  value arg1, arg2, retval;               // retval as the hook received it
};

struct response {
  value result;
  std::array<std::uint32_t, MAX_RAISES> raises{};
  std::size_t raise_count = 0;
  std::array<hook_call, MAX_HOOKS> hooks{};
  std::size_t hook_count = 0;
};

// Upper bound of what one input line produces, the newline included: the pretty form
// repeats the line, and an error may name a word of it.
inline constexpr std::size_t MAX_OUTPUT = 2 * MAX_LINE + 1024;

// Each writes one answer ending in '\n' at `out` and returns the end; at most MAX_OUTPUT
// bytes. `pretty` repeats `line`, the line as read, above the answer and adds decoded
// decimal values and names, and for a malformed line its `line_number` when that is known
// (not 0): "error: line 12: ...". The plain answer is the same without it.
char* format_response(const response& resp, bool pretty, std::string_view line, char* out) noexcept;
char* format_malformed(const parsed& p, bool pretty, std::string_view line, char* out,
                       std::size_t line_number = 0) noexcept;

// The line as the pretty form repeats it, at most MAX_LINE bytes and '\n': a CR before the
// end is dropped, and bytes a terminal could take for control sequences are shown as '?'.
char* format_shown_line(std::string_view line, char* out) noexcept;

// The precision-sized hex form of a value: 0x and 8, 16 or 20 lower-case digits.
char* format_value(const value& v, char* out) noexcept;

}  // namespace mcn::tools::eval
