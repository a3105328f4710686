// The forms of the identification texts, and the rules that join two fields.
#include "tools/info_forms.hpp"

#include <array>
#include <cstdio>

#include "qodx4471.h"

namespace mcn::tools::info {
namespace {

// Each text is judged by its shape alone: form_problem picks the checker for a text_form, and the
// checker answers with an empty string or with a phrase that starts with a verb, to follow the
// name of a field. Checkers compare the length before they index or cut the text, and convert
// digits only after testing them. The calendar helpers serve both directions, since a written date
// becomes a day count for the weekday and instant tests, while utc_text turns a count back into a
// date. same_release and same_instant join two fields and answer true when either value is too
// malformed to compare.
constexpr std::string_view HOTFIX_KEY = MCN_VERSION_HOTFIX_KEY;
constexpr std::string_view DESCRIPTION_KEY = MCN_VERSION_DESCRIPTION_KEY;
constexpr std::size_t KEYED_TEXT_LENGTH = MCN_VERSION_KEYED_TEXT_LENGTH;

constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> WEEKDAYS = {"Thu", "Fri", "Sat", "Sun",
                                                      "Mon", "Tue", "Wed"};  // from 1970-01-01

// Plain ASCII ranges, independent of the locale; a byte above 127 is in none of them, whether char
// is signed or not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }

// An empty text passes, so callers that need characters must test the length themselves.
template <class Pred>
bool all_of(std::string_view s, Pred p) {
  for (char c : s)
    if (!p(c)) return false;
  return true;
}

// The caller must already know that both characters exist and are digits.
int two_digits(std::string_view s, std::size_t at) {
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}
// Callers here pass at most four digits, so the int cannot overflow.
int digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Case matters. The index counts from 0, and the -1 for an unknown name becomes month 0 once
// callers add 1, which is outside the valid range.
int month_index(std::string_view s) {
  for (std::size_t i = 0; i < MONTHS.size(); ++i)
    if (MONTHS[i] == s) return static_cast<int>(i);
  return -1;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the end.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 first to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The fraction gives the days before the month, counted from March: 0 for March, 155 / 5 = 31
  // for April, 1532 / 5 = 306 for January.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01, era 4 gives 584388 and doe is 135080, which add up to 719468, so the result is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}
bool valid_date(int y, int m, int d) {
  // The month range comes first because days_in_month indexes its array with m - 1.
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// Form checks: an empty answer means the text has the form.
std::string release_text_form(std::string_view s) {
  if (s.size() == 4 && is_digit(s[0]) && s[1] == '.' && is_digit(s[2]) && is_digit(s[3])) return {};
  return "is not one digit, a point and two digits";
}

std::string release_id_form(std::string_view s, std::size_t date_digits) {
  if (!all_of(s, [](char c) { return is_digit(c) || c == '.' || is_upper(c); }))
    return "holds characters other than digits, points and capital letters";
  // The size test must come first: a shorter text would make the subtraction wrap and substr
  // throw.
  if (s.size() < date_digits || !all_of(s.substr(s.size() - date_digits), is_digit))
    return date_digits == 8 ? "does not end in a date YYYYMMDD" : "does not end in a date YYMMDD";
  const std::string_view date = s.substr(s.size() - date_digits);
  // A two-digit year is taken as 20YY, so 240229 is accepted as 29 February 2024.
  const int year = date_digits == 8 ? digits(date.substr(0, 4)) : 2000 + two_digits(date, 0);
  // Month and day are the last four digits in both layouts, hence the offsets counted back from
  // date_digits.
  if (!valid_date(year, two_digits(date, date_digits - 4), two_digits(date, date_digits - 2)))
    return "ends in digits that are not a valid date";
  return {};
}

// "Mmm dd yyyy", the day padded with a blank.
std::string build_date_form(std::string_view s) {
  if (s.size() != 11 || month_index(s.substr(0, 3)) < 0 || s[3] != ' ' || s[6] != ' ' ||
      !(s[4] == ' ' || is_digit(s[4])) || !is_digit(s[5]) || !all_of(s.substr(7), is_digit))
    return "is not of the form \"Mmm dd yyyy\"";
  const int day = (s[4] == ' ' ? 0 : s[4] - '0') * 10 + (s[5] - '0');
  // A single-digit day needs the blank: "Jan  5 2024" passes, "Jan 05 2024" does not. Day 0 fails
  // in valid_date.
  if (s[4] == '0' || !valid_date(digits(s.substr(7)), month_index(s.substr(0, 3)) + 1, day))
    return "names no valid date";
  return {};
}

// `ok` is a plain function pointer, so only lambdas without captures can be passed; `allowed`
// serves only the message.
std::string fixed_form(std::string_view s, std::size_t length, bool (*ok)(char),
                       const char* allowed) {
  if (s.size() != length)
    return "is " + std::to_string(s.size()) + " characters long, not " + std::to_string(length);
  if (!all_of(s, ok)) return std::string("holds characters other than ") + allowed;
  return {};
}

std::string build_stream_form(std::string_view s) {
  const auto name_char = [](char c) {
    return is_letter(c) || is_digit(c) || c == '_' || c == '-' || c == '.';
  };
  if (s.size() != 14) return "is " + std::to_string(s.size()) + " characters long, not 14";
  const std::size_t slash = s.find('/');
  // Both sides must be non-empty, as all_of would accept an empty name. A second slash fails
  // because name_char excludes it.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == s.size() ||
      !all_of(s.substr(0, slash), name_char) || !all_of(s.substr(slash + 1), name_char))
    return "is not two names joined by a slash";
  return {};
}

std::string keyed_form(std::string_view s, std::string_view key) {
  // The total length is fixed, so the number of blanks follows from the length of the key.
  if (s.size() != KEYED_TEXT_LENGTH || s.substr(0, key.size()) != key ||
      !all_of(s.substr(key.size()), [](char c) { return c == ' '; }))
    return "is not \"" + std::string(key) + "\" followed by " +
           std::to_string(KEYED_TEXT_LENGTH - key.size()) + " blanks";
  return {};
}

// Filled by parse_time_text and meaningful only when that returns an empty answer; weekday is an
// index into WEEKDAYS and month runs from 1 to 12.
struct time_text {
  int weekday, year, month, day, hour, minute, second;
  std::string zone;
};

// "Www Mmm dd hh:mm:ss ZZZ yyyy".
std::string parse_time_text(std::string_view s, time_text& t) {
  const char* form = "is not of the form \"Www Mmm dd hh:mm:ss ZZZ yyyy\"";
  if (s.size() != 28 || s[3] != ' ' || s[7] != ' ' || s[10] != ' ' || s[13] != ':' ||
      s[16] != ':' || s[19] != ' ' || s[23] != ' ')
    return form;
  t.weekday = -1;
  for (std::size_t i = 0; i < WEEKDAYS.size(); ++i)
    if (WEEKDAYS[i] == s.substr(0, 3)) t.weekday = static_cast<int>(i);
  t.month = month_index(s.substr(4, 3)) + 1;
  const std::string_view nums[] = {s.substr(11, 2), s.substr(14, 2), s.substr(17, 2),
                                   s.substr(24, 4)};
  for (auto n : nums)
    if (!all_of(n, is_digit)) return form;
  // The day is padded with a blank, never a zero. Any three letters pass as a zone.
  if (t.weekday < 0 || t.month < 1 || !(s[8] == ' ' || (is_digit(s[8]) && s[8] != '0')) ||
      !is_digit(s[9]) || !all_of(s.substr(20, 3), is_letter))
    return form;
  t.day = (s[8] == ' ' ? 0 : s[8] - '0') * 10 + (s[9] - '0');
  t.hour = digits(nums[0]);
  t.minute = digits(nums[1]);
  t.second = digits(nums[2]);
  t.year = digits(nums[3]);
  t.zone = std::string(s.substr(20, 3));
  // Second 60 is refused, so a leap second does not count as valid.
  if (!valid_date(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return "names no valid date and time";
  const std::int64_t days =
      days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  // Day 0 was a Thursday, the first entry of WEEKDAYS. Adding 7 keeps earlier dates in range:
  // 1969-12-31 is day -1, which gives 6, "Wed".
  if (((days % 7) + 7) % 7 != t.weekday) return "names the wrong weekday for its date";
  return {};
}

}  // namespace

std::string utc_text(std::uint64_t seconds) {
  const auto days = static_cast<std::int64_t>(seconds / 86400);
  const auto rest = static_cast<unsigned>(seconds % 86400);
  // Civil date from days since 1970 (the inverse of days_from_civil).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days, so that dividing by 365 gives the year within the era.
  // Day 59 has doe 135139, and (135139 - 92 + 3 - 0) / 365 = 370; doy is then 0, which is
  // 1970-03-01.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year that the March-based count took from them.
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  // Even the largest 64-bit count gives a year of 12 digits, which fits.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u UTC", static_cast<long long>(y),
                m, d, rest / 3600, rest / 60 % 60, rest % 60);
  return buf;
}

std::string form_problem(text_form form, std::string_view s, std::string_view exact) {
  const auto release_char = [](char c) { return is_digit(c) || c == '.' || is_upper(c); };
  switch (form) {
    case text_form::any:
      return {};
    case text_form::exact:
      return s == exact ? std::string{} : "is not \"" + std::string(exact) + "\"";
    case text_form::release_text:
      return release_text_form(s);
    case text_form::release_id_short:
      return release_id_form(s, 6);
    case text_form::release_id: {
      // Length and characters are checked first, so a wrong length is reported before a bad date.
      std::string bad = fixed_form(s, 18, release_char, "digits, points and capital letters");
      return bad.empty() ? release_id_form(s, 8) : bad;
    }
    case text_form::build_date:
      return build_date_form(s);
    case text_form::legal_notice:
      if (s.empty()) return "is empty";
      // The range of printable ASCII also rules out line breaks and tabs.
      if (s[0] != ' ' || !all_of(s, [](char c) { return c >= ' ' && c <= '~'; }))
        return "is not one line of text beginning with a blank";
      return {};
    case text_form::build_stream:
      return build_stream_form(s);
    case text_form::build_code:
      return fixed_form(
          s, 8, [](char c) { return is_letter(c) || is_digit(c) || c == '/'; },
          "letters, digits and \"/\"");
    case text_form::build_code_long:
      return fixed_form(
          s, 19, [](char c) { return is_letter(c) || is_digit(c) || c == '/' || c == '-'; },
          "letters, digits, \"-\" and \"/\"");
    case text_form::hotfix:
      return keyed_form(s, HOTFIX_KEY);
    case text_form::description:
      return keyed_form(s, DESCRIPTION_KEY);
    case text_form::platform_code:
      return fixed_form(
          s, 5, [](char c) { return is_lower(c) || is_digit(c); }, "lower-case letters and digits");
    case text_form::build_time_text: {
      // The parsed parts are dropped here; only the verdict counts.
      time_text t{};
      return parse_time_text(s, t);
    }
  }
  return {};
}

bool same_release(std::string_view short_id, std::string_view long_id) {
  // Ids too short to hold a date cannot be compared, and release_id_form reports them.
  if (long_id.size() < 8 || short_id.size() < 6) return true;
  const std::string_view long_prefix = long_id.substr(0, long_id.size() - 8);
  // Only the last six digits are taken, which drops the century: "A1.20240229" matches
  // "A1.240229".
  const std::string_view long_date = long_id.substr(long_id.size() - 6);
  return short_id.size() == long_prefix.size() + long_date.size() &&
         short_id.substr(0, long_prefix.size()) == long_prefix &&
         short_id.substr(long_prefix.size()) == long_date;
}

bool same_instant(std::string_view text, std::uint64_t count) {
  time_text t{};
  // A count with high bits set or a text that does not parse gives no contradiction here.
  if (count >> 32 != 0 || !parse_time_text(text, t).empty()) return true;
  // The text is local time and its zone is only an abbreviation: it names the same instant
  // when it differs from the count by a zone offset, a whole number of quarter hours
  // between -12 and +14 hours, and by none at all in UTC or GMT.
  const std::int64_t local =
      days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
          86400 +
      t.hour * 3600 + t.minute * 60 + t.second;
  const std::int64_t offset = local - static_cast<std::int64_t>(count);
  const bool utc = t.zone == "UTC" || t.zone == "GMT";
  // With count 0, "Thu Jan  1 05:30:00 IST 1970" gives an offset of 19800, or 22 quarter hours,
  // and agrees; the same text with UTC does not.
  return !(offset % 900 != 0 || offset < -12 * 3600 || offset > 14 * 3600 || (utc && offset != 0));
}

}  // namespace mcn::tools::info
