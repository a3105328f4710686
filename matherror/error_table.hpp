// SPDX-License-Identifier: MIT
// The error tag table: one row per tag 0..224, in tag order, read by the dispatcher, the
// hooks, the tools and the tests. No other list of tags or function names exists.
//
// A row gives the function name and error kind that go into the exception record, the
// precision of the values behind the three pointers, and the action of each mode of
// lib_version_mode. Where a function has tags in all three precisions they come as long
// double, double, float, and the three behave alike apart from the width of the values;
// the checks at the end of this file hold the table to that layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/raise.hpp"
#include "qodx4471.h"

namespace mcn::matherror {

inline constexpr std::size_t TAG_COUNT = 225;  // tags 0..224; every larger tag is ignored

// The type behind arg1, arg2 and result, and so the record form and the hook slot.
// Rows whose only action is a raise (or nothing) never touch a value and need none.
enum class precision : std::uint8_t {
  untyped,  // no value is ever read or written for this tag
  f80,      // L: x87 extended in a 16-byte slot, 10 bytes meaningful
  f64,      // D: IEEE double
  f32,      // F: IEEE single
};

// The record's `type`; `none` marks the tags that have no function name and no record.
enum class error_kind : std::int32_t {
  none = 0,
  domain = MCN_DOMAIN,  // argument outside the function's domain
  sing = MCN_SING,      // pole
  overflow = MCN_OVERFLOW,
  underflow = MCN_UNDERFLOW,
  tloss = MCN_TLOSS,  // total loss of significance
};

// One cell of the mode 0, 1 and 2 columns. x is the value behind arg1 at the call, r the
// provisional result behind result on entry; "by x" choices are ordered comparisons with 0,
// as the processor makes them: a NaN, and for long double an unnormal, pseudo-infinity or
// pseudo-NaN, is neither below nor above zero.
enum class cell : std::uint8_t {
  dash,              // no action in this mode
  pos_inf,           // +inf
  neg_inf,           // -inf
  pos_flt_max,       // +FLT_MAX, converted exactly to the tag's precision
  neg_flt_max,       // -FLT_MAX
  pos_zero,          // +0
  neg_zero,          // -0
  one,               // 1
  x,                 // the first argument
  r,                 // the provisional result; not stored before the hook call
  flt_max_by_x,      // -FLT_MAX when x < 0, else +FLT_MAX (NaN and -0 give +)
  inf_by_x,          // -inf when x < 0, else +inf
  zero_by_x,         // -0 when x < 0, else +0
  flt_max_by_x_pos,  // +FLT_MAX when x > 0, else -FLT_MAX (NaN and both zeros give -)
  inf_by_x_pos,      // +inf when x > 0, else -inf
  inf_by_r,          // -inf when r < 0, else +inf (NaN gives +)
  store_one,         // mode 1 only: store 1 into result, no record and no hook
};

// The mode 3 (exception mode) column.
enum class exception_effect : std::uint8_t {
  none,        // nothing happens
  raise,       // RaiseException(code), continuable, no parameters; result is not written
  store_zero,  // +0 of the tag's precision into result, nothing raised
};

struct exception_action {
  exception_effect effect;
  std::uint32_t code;  // the raised status when effect is raise, else 0
};

inline constexpr exception_action RAISE_8E{exception_effect::raise,
                                           platform::EXC_FLT_DIVIDE_BY_ZERO};  // 0xC000008E
inline constexpr exception_action RAISE_91{exception_effect::raise,
                                           platform::EXC_FLT_OVERFLOW};  // 0xC0000091
inline constexpr exception_action RAISE_93{exception_effect::raise,
                                           platform::EXC_FLT_UNDERFLOW};  // 0xC0000093
inline constexpr exception_action STORE_ZERO{exception_effect::store_zero, 0};
inline constexpr exception_action NO_RAISE{exception_effect::none, 0};

// After the hook returns, a record entry copies the record's retval into result, except
// the atanh entries, after which result keeps what it held before the call.
inline constexpr bool NO_COPY_BACK = false;

struct error_row {
  std::uint16_t tag;      // equals the row index (checked below)
  std::string_view name;  // the record's `name`; views a literal, so data() is NUL-terminated
  precision prec;
  error_kind kind;
  cell mode0;  // finite record mode: the substitute S, or dash for no record entry
  cell mode1;  // infinite record mode (1 and every other value): S, store_one or dash
  cell mode2;  // result mode: the value stored into result, or dash
  exception_action mode3;
  bool copies_back = true;
};

// A tag without a function name: nothing in modes 0, 1 and 2, its one action in mode 3.
constexpr error_row unnamed(std::uint16_t tag, precision prec, exception_action mode3) {
  return {tag, "", prec, error_kind::none, cell::dash, cell::dash, cell::dash, mode3};
}

namespace detail {

consteval std::array<error_row, TAG_COUNT> make_error_rows() {
  using enum precision;
  using enum error_kind;
  using enum cell;
  // clang-format off
  return {{
      {0, "logl", f80, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {1, "logl", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {2, "log", f64, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {3, "log", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {4, "logf", f32, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {5, "logf", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {6, "log10l", f80, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {7, "log10l", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {8, "log10", f64, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {9, "log10", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {10, "log10f", f32, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {11, "log10f", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {12, "expl", f80, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {13, "expl", f80, underflow, pos_zero, pos_zero, pos_zero, STORE_ZERO},
      {14, "exp", f64, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {15, "exp", f64, underflow, pos_zero, pos_zero, pos_zero, STORE_ZERO},
      {16, "expf", f32, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {17, "expf", f32, underflow, pos_zero, pos_zero, pos_zero, STORE_ZERO},
      {18, "powl", f80, overflow, flt_max_by_x, inf_by_x, inf_by_r, RAISE_91},
      {19, "powl", f80, underflow, pos_zero, pos_zero, pos_zero, RAISE_93},
      {20, "powl", f80, domain, pos_zero, store_one, dash, NO_RAISE},
      {21, "powl", f80, domain, pos_zero, neg_inf, dash, RAISE_93},
      {22, "powl", f80, domain, pos_zero, r, dash, RAISE_93},
      {23, "powl", f80, domain, x, x, dash, NO_RAISE},
      {24, "pow", f64, overflow, flt_max_by_x, inf_by_x, inf_by_r, RAISE_91},
      {25, "pow", f64, underflow, pos_zero, pos_zero, pos_zero, RAISE_93},
      {26, "pow", f64, domain, pos_zero, store_one, dash, NO_RAISE},
      {27, "pow", f64, domain, pos_zero, neg_inf, dash, RAISE_93},
      {28, "pow", f64, domain, pos_zero, r, dash, RAISE_93},
      {29, "pow", f64, domain, x, x, dash, NO_RAISE},
      {30, "powf", f32, overflow, flt_max_by_x, inf_by_x, inf_by_r, RAISE_91},
      {31, "powf", f32, underflow, pos_zero, pos_zero, pos_zero, RAISE_93},
      {32, "powf", f32, domain, pos_zero, store_one, dash, NO_RAISE},
      {33, "powf", f32, domain, pos_zero, neg_inf, dash, RAISE_93},
      {34, "powf", f32, domain, pos_zero, r, dash, RAISE_93},
      {35, "powf", f32, domain, x, x, dash, NO_RAISE},
      {36, "atan2l", f80, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {37, "atan2", f64, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {38, "atan2f", f32, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      unnamed(39, untyped, RAISE_91),
      unnamed(40, untyped, NO_RAISE),
      unnamed(41, untyped, RAISE_91),
      unnamed(42, untyped, NO_RAISE),
      unnamed(43, untyped, RAISE_91),
      unnamed(44, untyped, NO_RAISE),
      {45, "hypotl", f80, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {46, "hypot", f64, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {47, "hypotf", f32, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {48, "sqrtl", f80, domain, pos_zero, r, dash, RAISE_93},
      {49, "sqrt", f64, domain, pos_zero, r, dash, RAISE_93},
      {50, "sqrtf", f32, domain, pos_zero, r, dash, RAISE_93},
      {51, "scalbl", f80, overflow, inf_by_x, inf_by_x, inf_by_x, RAISE_91},
      {52, "scalbl", f80, underflow, zero_by_x, zero_by_x, zero_by_x, RAISE_93},
      {53, "scalb", f64, overflow, inf_by_x, inf_by_x, inf_by_x, RAISE_91},
      {54, "scalb", f64, underflow, zero_by_x, zero_by_x, zero_by_x, RAISE_93},
      {55, "scalbf", f32, overflow, inf_by_x, inf_by_x, inf_by_x, RAISE_91},
      {56, "scalbf", f32, underflow, zero_by_x, zero_by_x, zero_by_x, RAISE_93},
      {57, "acosl", f80, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {58, "acos", f64, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {59, "acosf", f32, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {60, "asinl", f80, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {61, "asin", f64, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {62, "asinf", f32, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {63, "coshl", f80, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {64, "cosh", f64, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {65, "coshf", f32, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {66, "y0l", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {67, "y0l", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {68, "y0l", f80, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {69, "y0", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {70, "y0", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {71, "y0", f64, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {72, "y0f", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {73, "y0f", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {74, "y0f", f32, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {75, "y1l", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {76, "y1l", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {77, "y1l", f80, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {78, "y1", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {79, "y1", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {80, "y1", f64, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {81, "y1f", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {82, "y1f", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {83, "y1f", f32, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {84, "ynl", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {85, "ynl", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {86, "ynl", f80, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {87, "yn", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {88, "yn", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {89, "yn", f64, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {90, "ynf", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {91, "ynf", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {92, "ynf", f32, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {93, "j0l", f80, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {94, "j0", f64, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {95, "j0f", f32, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {96, "j1l", f80, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {97, "j1", f64, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {98, "j1f", f32, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {99, "jnl", f80, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {100, "jn", f64, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {101, "jnf", f32, tloss, pos_zero, pos_zero, pos_zero, NO_RAISE},
      {102, "lgammal", f80, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {103, "lgammal", f80, sing, pos_flt_max, pos_inf, dash, RAISE_93},
      unnamed(104, f80, NO_RAISE),
      {105, "lgamma", f64, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {106, "lgamma", f64, sing, pos_flt_max, pos_inf, dash, RAISE_93},
      unnamed(107, f64, NO_RAISE),
      {108, "lgammaf", f32, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {109, "lgammaf", f32, sing, pos_flt_max, pos_inf, dash, RAISE_93},
      unnamed(110, f32, NO_RAISE),
      {111, "gammal", f80, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {112, "gammal", f80, sing, pos_flt_max, pos_inf, dash, RAISE_93},
      unnamed(113, f80, NO_RAISE),
      {114, "gamma", f64, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {115, "gamma", f64, sing, pos_flt_max, pos_inf, dash, RAISE_93},
      unnamed(116, f64, NO_RAISE),
      {117, "gammaf", f32, overflow, pos_flt_max, pos_inf, pos_inf, RAISE_91},
      {118, "gammaf", f32, sing, pos_flt_max, pos_inf, dash, RAISE_93},
      unnamed(119, f32, NO_RAISE),
      {120, "fmodl", f80, domain, x, r, dash, RAISE_93},
      {121, "fmod", f64, domain, x, r, dash, RAISE_93},
      {122, "fmodf", f32, domain, x, r, dash, RAISE_93},
      {123, "remainderl", f80, domain, r, r, dash, NO_RAISE},
      {124, "remainder", f64, domain, r, r, dash, NO_RAISE},
      {125, "remainderf", f32, domain, r, r, dash, NO_RAISE},
      {126, "sinhl", f80, overflow, flt_max_by_x_pos, inf_by_x_pos, inf_by_x_pos, RAISE_91},
      {127, "sinh", f64, overflow, flt_max_by_x_pos, inf_by_x_pos, inf_by_x_pos, RAISE_91},
      {128, "sinhf", f32, overflow, flt_max_by_x_pos, inf_by_x_pos, inf_by_x_pos, RAISE_91},
      {129, "atanhl", f80, domain, r, r, dash, RAISE_93, NO_COPY_BACK},
      {130, "atanhl", f80, sing, r, r, dash, RAISE_91, NO_COPY_BACK},
      {131, "atanh", f64, domain, r, r, dash, RAISE_93, NO_COPY_BACK},
      {132, "atanh", f64, sing, r, r, dash, RAISE_91, NO_COPY_BACK},
      {133, "atanhf", f32, domain, r, r, dash, RAISE_93, NO_COPY_BACK},
      {134, "atanhf", f32, sing, r, r, dash, RAISE_91, NO_COPY_BACK},
      {135, "acoshl", f80, domain, r, r, dash, RAISE_93},
      {136, "acosh", f64, domain, r, r, dash, RAISE_93},
      {137, "acoshf", f32, domain, r, r, dash, RAISE_93},
      {138, "log1pl", f80, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {139, "log1pl", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {140, "log1p", f64, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {141, "log1p", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {142, "log1pf", f32, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {143, "log1pf", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      unnamed(144, untyped, RAISE_91),
      unnamed(145, f80, STORE_ZERO),
      unnamed(146, untyped, RAISE_91),
      unnamed(147, f64, STORE_ZERO),
      unnamed(148, untyped, RAISE_91),
      unnamed(149, f32, STORE_ZERO),
      unnamed(150, untyped, RAISE_93),
      unnamed(151, untyped, RAISE_93),
      unnamed(152, untyped, RAISE_93),
      unnamed(153, untyped, RAISE_91),
      unnamed(154, untyped, RAISE_91),
      unnamed(155, untyped, RAISE_91),
      unnamed(156, untyped, RAISE_91),
      unnamed(157, untyped, RAISE_91),
      unnamed(158, untyped, RAISE_91),
      unnamed(159, untyped, RAISE_91),
      unnamed(160, untyped, RAISE_93),
      unnamed(161, untyped, RAISE_91),
      unnamed(162, untyped, RAISE_93),
      unnamed(163, untyped, RAISE_91),
      unnamed(164, untyped, RAISE_93),
      unnamed(165, untyped, RAISE_91),
      unnamed(166, untyped, RAISE_91),
      unnamed(167, untyped, RAISE_91),
      {168, "log2l", f80, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {169, "log2l", f80, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {170, "log2", f64, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {171, "log2", f64, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      {172, "log2f", f32, sing, neg_flt_max, neg_inf, neg_inf, RAISE_8E},
      {173, "log2f", f32, domain, neg_flt_max, neg_inf, neg_inf, RAISE_93},
      unnamed(174, untyped, RAISE_91),
      unnamed(175, untyped, RAISE_93),
      unnamed(176, untyped, RAISE_91),
      unnamed(177, untyped, RAISE_93),
      unnamed(178, untyped, RAISE_91),
      unnamed(179, untyped, RAISE_93),
      unnamed(180, untyped, NO_RAISE),
      unnamed(181, untyped, NO_RAISE),
      unnamed(182, untyped, NO_RAISE),
      unnamed(183, untyped, RAISE_91),
      unnamed(184, untyped, RAISE_91),
      unnamed(185, untyped, RAISE_91),
      unnamed(186, untyped, RAISE_91),
      unnamed(187, untyped, RAISE_91),
      unnamed(188, untyped, RAISE_91),
      unnamed(189, untyped, RAISE_91),
      unnamed(190, untyped, RAISE_91),
      unnamed(191, untyped, RAISE_91),
      unnamed(192, untyped, RAISE_91),
      unnamed(193, untyped, RAISE_91),
      unnamed(194, untyped, RAISE_91),
      unnamed(195, untyped, RAISE_91),
      unnamed(196, untyped, RAISE_91),
      unnamed(197, untyped, RAISE_91),
      unnamed(198, untyped, RAISE_91),
      unnamed(199, untyped, RAISE_91),
      unnamed(200, untyped, RAISE_91),
      unnamed(201, untyped, RAISE_91),
      unnamed(202, untyped, RAISE_93),
      unnamed(203, untyped, RAISE_91),
      unnamed(204, untyped, RAISE_93),
      unnamed(205, untyped, RAISE_91),
      unnamed(206, untyped, RAISE_93),
      unnamed(207, untyped, RAISE_93),
      unnamed(208, untyped, RAISE_93),
      unnamed(209, untyped, RAISE_93),
      {210, "acosdl", f80, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {211, "acosd", f64, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {212, "acosdf", f32, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {213, "asindl", f80, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {214, "asind", f64, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {215, "asindf", f32, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {216, "atan2dl", f80, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {217, "atan2d", f64, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      {218, "atan2df", f32, domain, pos_zero, pos_zero, pos_zero, RAISE_93},
      unnamed(219, untyped, RAISE_91),
      unnamed(220, untyped, RAISE_91),
      unnamed(221, untyped, RAISE_91),
      unnamed(222, untyped, RAISE_91),
      unnamed(223, untyped, RAISE_91),
      unnamed(224, untyped, RAISE_91),
  }};
  // clang-format on
}

}  // namespace detail

inline constexpr std::array<error_row, TAG_COUNT> error_rows = detail::make_error_rows();

// The table's own rules, checked when the header is compiled. A row that breaks one stops
// the build, and the diagnostic names the row: see table_check::holds at the end.
namespace table_check {

using rows_t = std::array<error_row, TAG_COUNT>;

// The rules, in the order each row is checked against them.
enum class rule : std::uint8_t {
  none,              // every row keeps every rule
  tag_order,         // row i carries tag i
  row_form,          // the fields of a named or an unnamed row, see row_is_well_formed
  name_suffix,       // an L name ends in "l", an F name in "f"
  precision_blocks,  // the L, D and F blocks of a function line up and behave alike
  special_entries,   // store_one only at the first pow domain tags, NO_COPY_BACK only at atanh
};

// The first row that breaks a rule and the rule it breaks; {TAG_COUNT, none} when all hold.
struct violation {
  std::size_t tag;
  rule broken;
  bool operator==(const violation&) const = default;
};
inline constexpr violation NO_VIOLATION{TAG_COUNT, rule::none};

constexpr bool is_named(const error_row& row) { return row.kind != error_kind::none; }

// A named row has a precision, a NUL-terminated name and a record entry in both record
// modes; store_one stands only in mode 1, and only where mode 0 records +0. An unnamed row
// has no name and no mode 0..2 action, and a precision exactly when it can store a zero or
// stands in a function's block.
constexpr bool row_is_well_formed(const error_row& row) {
  if (row.mode0 == cell::store_one || row.mode2 == cell::store_one) return false;
  if (row.mode1 == cell::store_one && row.mode0 != cell::pos_zero) return false;
  if (row.mode3.effect == exception_effect::store_zero && row.prec == precision::untyped)
    return false;
  if ((row.mode3.effect == exception_effect::raise) != (row.mode3.code != 0)) return false;
  if (!is_named(row))
    return row.name.empty() && row.mode0 == cell::dash && row.mode1 == cell::dash &&
           row.mode2 == cell::dash && row.copies_back;
  return !row.name.empty() && row.name.data()[row.name.size()] == '\0' &&
         row.prec != precision::untyped && row.mode0 != cell::dash && row.mode1 != cell::dash;
}

// The name without its precision suffix: "logl" and "logf" both give "log". Returns an
// empty view when the suffix does not match the precision.
constexpr std::string_view base_name(const error_row& row) {
  std::string_view name = row.name;
  const char suffix = row.prec == precision::f80 ? 'l' : row.prec == precision::f32 ? 'f' : '\0';
  if (suffix == '\0') return name;
  if (name.size() < 2 || name.back() != suffix) return {};
  name.remove_suffix(1);
  return name;
}

constexpr bool same_behaviour(const error_row& a, const error_row& b) {
  return a.kind == b.kind && a.mode0 == b.mode0 && a.mode1 == b.mode1 && a.mode2 == b.mode2 &&
         a.mode3.effect == b.mode3.effect && a.mode3.code == b.mode3.code &&
         a.copies_back == b.copies_back;
}

// The rows of one function in one precision, by row index, in table order.
struct row_list {
  std::array<std::size_t, TAG_COUNT> rows{};
  std::size_t count = 0;
};

constexpr row_list rows_of(const rows_t& rows, std::string_view base, precision prec) {
  row_list out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (is_named(rows[i]) && rows[i].prec == prec && base_name(rows[i]) == base)
      out.rows[out.count++] = i;
  return out;
}

// For the function of a named row: each precision owns the same number of tags,
// consecutive, long double before double before float; the i-th condition of each block
// sits at the same distance from the i-th of the next block and behaves alike. A function
// with one condition owns three consecutive tags.
constexpr bool precision_blocks_hold(const rows_t& rows, std::string_view base) {
  const row_list l = rows_of(rows, base, precision::f80);
  const row_list d = rows_of(rows, base, precision::f64);
  const row_list f = rows_of(rows, base, precision::f32);
  if (l.count == 0 || l.count != d.count || d.count != f.count) return false;
  const std::size_t stride = d.rows[0] - l.rows[0];
  if (d.rows[0] < l.rows[0] || stride < l.count || (l.count == 1 && stride != 1)) return false;
  for (std::size_t i = 0; i < l.count; ++i) {
    if (d.rows[i] - l.rows[i] != stride || f.rows[i] - d.rows[i] != stride) return false;
    if (i > 0 && l.rows[i] != l.rows[i - 1] + 1) return false;
    if (!same_behaviour(rows[l.rows[i]], rows[d.rows[i]]) ||
        !same_behaviour(rows[d.rows[i]], rows[f.rows[i]]))
      return false;
  }
  return true;
}

// The direct store of 1 belongs to the first pow domain condition only, and the six atanh
// entries alone keep the provisional result after the hook.
constexpr bool special_entry_holds(const error_row& row) {
  const bool pow_domain_first = row.tag == 20 || row.tag == 26 || row.tag == 32;
  if ((row.mode1 == cell::store_one) != pow_domain_first) return false;
  if (pow_domain_first && (row.kind != error_kind::domain || base_name(row) != "pow")) return false;
  const bool atanh = is_named(row) && base_name(row) == "atanh";
  if (atanh != (row.tag >= 129 && row.tag <= 134)) return false;
  return row.copies_back != atanh;
}

// Rules of a single row first, so that a row broken on its own is the one named; then the
// blocks of each function, checked once for each run of rows with the same base name.
constexpr violation first_violation(const rows_t& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const error_row& row = rows[i];
    if (row.tag != i) return {i, rule::tag_order};
    if (!row_is_well_formed(row)) return {i, rule::row_form};
    if (is_named(row) && base_name(row).empty()) return {i, rule::name_suffix};
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!is_named(rows[i])) continue;
    const std::string_view base = base_name(rows[i]);
    const bool run_start = i == 0 || !is_named(rows[i - 1]) || base_name(rows[i - 1]) != base;
    if (run_start && !precision_blocks_hold(rows, base)) return {i, rule::precision_blocks};
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!special_entry_holds(rows[i])) return {i, rule::special_entries};
  return NO_VIOLATION;
}

// How many tags take an exception-mode action: a raise of `code`, or with code 0 the
// effect given.
constexpr std::size_t exception_mode_count(const rows_t& rows, exception_effect effect,
                                           std::uint32_t code = 0) {
  std::size_t n = 0;
  for (const error_row& row : rows)
    if (row.mode3.effect == effect && row.mode3.code == code) ++n;
  return n;
}

// Instantiated with the first violation of a table: when a rule is broken, the compiler
// stops inside this template and prints its arguments, the first offending tag and the
// rule, as in
//   In instantiation of 'struct mcn::matherror::table_check::holds<37, ...::rule::row_form>'
// (GCC) or "in instantiation of template class '...::holds<37, ...::rule::row_form>'" (Clang).
template <std::size_t FirstBadTag, rule Broken>
struct holds {
  static_assert(FirstBadTag == TAG_COUNT && Broken == rule::none,
                "a row of the error table breaks a table rule: the tag and the rule are the "
                "arguments of table_check::holds in the instantiation above");
  static constexpr bool value = true;
};

template <const rows_t& Rows>
inline constexpr violation first_violation_of = first_violation(Rows);
template <const rows_t& Rows>
inline constexpr bool rows_hold =
    holds<first_violation_of<Rows>.tag, first_violation_of<Rows>.broken>::value;

}  // namespace table_check

static_assert(table_check::rows_hold<error_rows>);
// The exception-mode totals: 93 + 75 + 12 + 6 + 39 = 225, so no other code is raised.
static_assert(table_check::exception_mode_count(error_rows, exception_effect::raise,
                                                platform::EXC_FLT_UNDERFLOW) == 93);
static_assert(table_check::exception_mode_count(error_rows, exception_effect::raise,
                                                platform::EXC_FLT_OVERFLOW) == 75);
static_assert(table_check::exception_mode_count(error_rows, exception_effect::raise,
                                                platform::EXC_FLT_DIVIDE_BY_ZERO) == 12);
static_assert(table_check::exception_mode_count(error_rows, exception_effect::store_zero) == 6);
static_assert(table_check::exception_mode_count(error_rows, exception_effect::none) == 39);

}  // namespace mcn::matherror
