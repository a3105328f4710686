// SPDX-License-Identifier: MIT
// The forms of the identification texts: each text's length, characters and date rule,
// written once.
//
// Everything is constexpr. The records' build checks its texts against these forms with
// static_assert (id_records.cpp), so a bad build field stops every build, cross builds
// included; mcn info checks a module's texts against the same forms and words its
// messages from the words given here. A check answers with the first fault it finds, in
// the order the form's rules are listed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qodx4471.h"

namespace mcn::module::forms {

// The form a text must have; `exact` compares with a given text.
enum class text_form : unsigned char {
  any,
  exact,
  release_text,      // d.dd
  release_id_short,  // ends in YYMMDD
  release_id,        // 18 characters ending in YYYYMMDD
  build_date,        // Mmm dd yyyy
  legal_notice,      // one line beginning with a blank
  build_stream,      // two names joined by a slash, 14 characters
  build_code,        // 8 letters, digits, "/"
  build_code_long,   // 19 letters, digits, "-", "/"
  hotfix,            // key and 39 blanks
  description,       // key and 40 blanks
  platform_code,     // 5 lower-case letters and digits
  build_time_text,   // Www Mmm dd hh:mm:ss ZZZ yyyy
};

// What is wrong with a text, the first rule of its form that it breaks.
enum class fault : unsigned char {
  none,
  empty,          // the text is empty
  length,         // not the form's length
  characters,     // a character outside the form's classes
  shape,          // not the form's shape (rule::shape says which)
  no_date,        // no date at the end, where one belongs
  invalid_date,   // digits that name no day (or no time) of the calendar
  wrong_weekday,  // a weekday that is not its date's
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_letter(char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_release_char(char c) { return is_digit(c) || c == '.' || is_upper(c); }
constexpr bool is_code_char(char c) { return is_letter(c) || is_digit(c) || c == '/'; }
constexpr bool is_long_code_char(char c) { return is_code_char(c) || c == '-'; }
constexpr bool is_platform_char(char c) { return is_lower(c) || is_digit(c); }
constexpr bool is_stream_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '-' || c == '.';
}
constexpr bool is_printable(char c) { return c >= ' ' && c <= '~'; }

template <class Pred>
constexpr bool all_of(std::string_view s, Pred p) {
  for (char c : s)
    if (!p(c)) return false;
  return true;
}

// One form's rules, with the words mcn info uses for them.
struct rule {
  std::size_t length = 0;             // the exact length, 0 where the form sets none
  bool (*allowed)(char) = nullptr;    // every character's class, null where the shape decides
  std::string_view characters = {};   // those classes in words
  std::string_view shape = {};        // the shape in words, after "is not "
  std::size_t date_digits = 0;        // the date at the end: 8 (YYYYMMDD), 6 (YYMMDD) or none
  std::string_view no_such_day = {};  // a date or time the calendar does not have, in words
};

inline constexpr std::string_view RELEASE_CHARACTERS = "digits, points and capital letters";
inline constexpr std::string_view NO_SUCH_RELEASE_DAY = "ends in digits that are not a valid date";
inline constexpr std::string_view HOTFIX_KEY = MCN_VERSION_HOTFIX_KEY;
inline constexpr std::string_view DESCRIPTION_KEY = MCN_VERSION_DESCRIPTION_KEY;

constexpr rule rule_of(text_form form) {
  switch (form) {
    case text_form::release_text:
      return {.shape = "one digit, a point and two digits"};
    case text_form::release_id:
      return {.length = MCN_VERSION_RELEASE_ID_LENGTH,
              .allowed = is_release_char,
              .characters = RELEASE_CHARACTERS,
              .date_digits = 8,
              .no_such_day = NO_SUCH_RELEASE_DAY};
    case text_form::release_id_short:
      return {.allowed = is_release_char,
              .characters = RELEASE_CHARACTERS,
              .date_digits = 6,
              .no_such_day = NO_SUCH_RELEASE_DAY};
    case text_form::build_date:
      return {.shape = "of the form \"Mmm dd yyyy\"", .no_such_day = "names no valid date"};
    case text_form::legal_notice:
      return {.shape = "one line of text beginning with a blank"};
    case text_form::build_stream:
      return {.length = MCN_VERSION_BUILD_STREAM_LENGTH, .shape = "two names joined by a slash"};
    case text_form::build_code:
      return {.length = MCN_VERSION_BUILD_CODE_LENGTH,
              .allowed = is_code_char,
              .characters = "letters, digits and \"/\""};
    case text_form::build_code_long:
      return {.length = MCN_VERSION_BUILD_CODE_LONG_LENGTH,
              .allowed = is_long_code_char,
              .characters = "letters, digits, \"-\" and \"/\""};
    case text_form::platform_code:
      return {.length = MCN_VERSION_PLATFORM_CODE_LENGTH,
              .allowed = is_platform_char,
              .characters = "lower-case letters and digits"};
    case text_form::build_time_text:
      return {.length = MCN_VERSION_BUILD_TIME_TEXT_LENGTH,
              .shape = "of the form \"Www Mmm dd hh:mm:ss ZZZ yyyy\"",
              .no_such_day = "names no valid date and time"};
    case text_form::any:
    case text_form::exact:
    case text_form::hotfix:
    case text_form::description:
      break;
  }
  return {};
}

// The key of a keyed text ("KEY=" and blanks up to MCN_VERSION_KEYED_TEXT_LENGTH).
constexpr std::string_view key_of(text_form form) {
  return form == text_form::hotfix ? HOTFIX_KEY : DESCRIPTION_KEY;
}

// ---- The calendar: proleptic Gregorian ----

inline constexpr std::array<std::string_view, 12> MONTHS = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<std::string_view, 7> WEEKDAYS = {
    "Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // from 1970-01-01
inline constexpr int CENTURY_OF_SHORT_YEARS = 2000;    // YY of a YYMMDD date is 20YY

constexpr int digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// The index of a month's or weekday's abbreviation, or -1.
template <std::size_t N>
constexpr int index_in(const std::array<std::string_view, N>& names, std::string_view s) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == s) return static_cast<int>(i);
  return -1;
}

constexpr bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int days_in_month(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}
constexpr bool valid_date(int y, int m, int d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// Days since 1970-01-01 of a date (month 1..12).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A day of the month as written in a date: two digits, or a blank and a digit.
constexpr bool is_day_text(char tens, char ones) {
  return (tens == ' ' || (is_digit(tens) && tens != '0')) && is_digit(ones);
}
constexpr int day_of(char tens, char ones) {
  return (tens == ' ' ? 0 : tens - '0') * 10 + (ones - '0');
}

// ---- The checks ----

// A release identifier: its characters, then the date at its end.
constexpr fault release_id_fault(std::string_view s, const rule& r) {
  if (!all_of(s, r.allowed)) return fault::characters;
  if (s.size() < r.date_digits || !all_of(s.substr(s.size() - r.date_digits), is_digit))
    return fault::no_date;
  const std::string_view date = s.substr(s.size() - r.date_digits);
  const std::size_t year_digits = r.date_digits - 4;
  const int year =
      digits(date.substr(0, year_digits)) + (year_digits == 2 ? CENTURY_OF_SHORT_YEARS : 0);
  if (!valid_date(year, digits(date.substr(year_digits, 2)), digits(date.substr(year_digits + 2))))
    return fault::invalid_date;
  return fault::none;
}

// "Mmm dd yyyy".
constexpr fault build_date_fault(std::string_view s) {
  if (s.size() != 11 || index_in(MONTHS, s.substr(0, 3)) < 0 || s[3] != ' ' || s[6] != ' ' ||
      !(s[4] == ' ' || is_digit(s[4])) || !is_digit(s[5]) || !all_of(s.substr(7), is_digit))
    return fault::shape;
  if (s[4] == '0' ||
      !valid_date(digits(s.substr(7)), index_in(MONTHS, s.substr(0, 3)) + 1, day_of(s[4], s[5])))
    return fault::invalid_date;
  return fault::none;
}

// string_view::find, written out: GCC does not take it as a constant expression when the
// undefined-behaviour sanitizer instruments it.
constexpr std::size_t position_of(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == c) return i;
  return std::string_view::npos;
}

constexpr fault build_stream_fault(std::string_view s) {
  if (s.size() != rule_of(text_form::build_stream).length) return fault::length;
  const std::size_t slash = position_of(s, '/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == s.size() ||
      !all_of(s.substr(0, slash), is_stream_name_char) ||
      !all_of(s.substr(slash + 1), is_stream_name_char))
    return fault::shape;
  return fault::none;
}

constexpr fault keyed_fault(std::string_view s, std::string_view key) {
  if (s.size() != MCN_VERSION_KEYED_TEXT_LENGTH || s.substr(0, key.size()) != key ||
      !all_of(s.substr(key.size()), [](char c) { return c == ' '; }))
    return fault::shape;
  return fault::none;
}

// The build time's text, "Www Mmm dd hh:mm:ss ZZZ yyyy" in local time, read into its parts.
struct time_text {
  int weekday = -1, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string_view zone;
};

constexpr fault read_time_text(std::string_view s, time_text& t) {
  if (s.size() != rule_of(text_form::build_time_text).length || s[3] != ' ' || s[7] != ' ' ||
      s[10] != ' ' || s[13] != ':' || s[16] != ':' || s[19] != ' ' || s[23] != ' ')
    return fault::shape;
  t.weekday = index_in(WEEKDAYS, s.substr(0, 3));
  t.month = index_in(MONTHS, s.substr(4, 3)) + 1;
  const std::string_view numbers[] = {s.substr(11, 2), s.substr(14, 2), s.substr(17, 2),
                                      s.substr(24, 4)};
  for (auto n : numbers)
    if (!all_of(n, is_digit)) return fault::shape;
  if (t.weekday < 0 || t.month < 1 || !is_day_text(s[8], s[9]) ||
      !all_of(s.substr(20, 3), is_letter))
    return fault::shape;
  t.day = day_of(s[8], s[9]);
  t.hour = digits(numbers[0]);
  t.minute = digits(numbers[1]);
  t.second = digits(numbers[2]);
  t.year = digits(numbers[3]);
  t.zone = s.substr(20, 3);
  if (!valid_date(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return fault::invalid_date;
  const std::int64_t days =
      days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  if (((days % 7) + 7) % 7 != t.weekday) return fault::wrong_weekday;
  return fault::none;
}

// The first fault of `s` for `form`; `exact` is the text text_form::exact asks for.
constexpr fault fault_of(text_form form, std::string_view s, std::string_view exact = {}) {
  const rule r = rule_of(form);
  switch (form) {
    case text_form::any:
      return fault::none;
    case text_form::exact:
      return s == exact ? fault::none : fault::shape;
    case text_form::release_text:
      return s.size() == 4 && is_digit(s[0]) && s[1] == '.' && is_digit(s[2]) && is_digit(s[3])
                 ? fault::none
                 : fault::shape;
    case text_form::release_id:
      if (s.size() != r.length) return fault::length;
      return release_id_fault(s, r);
    case text_form::release_id_short:
      return release_id_fault(s, r);
    case text_form::build_date:
      return build_date_fault(s);
    case text_form::legal_notice:
      if (s.empty()) return fault::empty;
      return s[0] == ' ' && all_of(s, is_printable) ? fault::none : fault::shape;
    case text_form::build_stream:
      return build_stream_fault(s);
    case text_form::build_code:
    case text_form::build_code_long:
    case text_form::platform_code:
      if (s.size() != r.length) return fault::length;
      return all_of(s, r.allowed) ? fault::none : fault::characters;
    case text_form::hotfix:
    case text_form::description:
      return keyed_fault(s, key_of(form));
    case text_form::build_time_text: {
      time_text t{};
      return read_time_text(s, t);
    }
  }
  return fault::none;
}

// The short identifier (ending in YYMMDD) and the long one (ending in YYYYMMDD) name the
// same release: the same text before the date, and the same date but the year's first two
// digits. True when either is too short to tell, since its own form check then reports it.
constexpr bool same_release(std::string_view short_id, std::string_view long_id) {
  if (long_id.size() < 8 || short_id.size() < 6) return true;
  const std::string_view long_prefix = long_id.substr(0, long_id.size() - 8);
  const std::string_view long_date = long_id.substr(long_id.size() - 6);
  return short_id.size() == long_prefix.size() + long_date.size() &&
         short_id.substr(0, long_prefix.size()) == long_prefix &&
         short_id.substr(long_prefix.size()) == long_date;
}

static_assert(valid_date(2000, 2, 29) && !valid_date(2100, 2, 29) && valid_date(2028, 2, 29));
static_assert(days_from_civil(1970, 1, 1) == 0 && days_from_civil(2025, 12, 22) == 20444);
static_assert(fault_of(text_form::release_id_short, "V4471.0.1.260229") == fault::invalid_date);

}  // namespace mcn::module::forms
