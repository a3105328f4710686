// SPDX-License-Identifier: MIT
// The forms of the identification texts in words, and the rules that join two fields.
//
// The forms themselves (lengths, characters, dates) are module/id_forms.hpp's, which the
// module's build checks too; this file turns the fault a check finds into a message.
#include "tools/info_forms.hpp"

#include <cstdio>

#include "module/id_forms.hpp"

namespace mcn::tools::info {
namespace forms = mcn::module::forms;
using forms::fault;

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
  const forms::rule r = forms::rule_of(form);
  switch (forms::fault_of(form, s, exact)) {
    case fault::none:
      return {};
    case fault::empty:
      return "is empty";
    case fault::length:
      return "is " + std::to_string(s.size()) + " characters long, not " + std::to_string(r.length);
    case fault::characters:
      return "holds characters other than " + std::string(r.characters);
    case fault::shape:
      if (form == text_form::exact) return "is not \"" + std::string(exact) + "\"";
      if (form == text_form::hotfix || form == text_form::description) {
        const std::string_view key = forms::key_of(form);
        return "is not \"" + std::string(key) + "\" followed by " +
               std::to_string(MCN_VERSION_KEYED_TEXT_LENGTH - key.size()) + " blanks";
      }
      return "is not " + std::string(r.shape);
    case fault::no_date:
      return r.date_digits == 8 ? "does not end in a date YYYYMMDD"
                                : "does not end in a date YYMMDD";
    case fault::invalid_date:
      return std::string(r.no_such_day);
    case fault::wrong_weekday:
      return "names the wrong weekday for its date";
  }
  return {};
}

bool same_release(std::string_view short_id, std::string_view long_id) {
  return forms::same_release(short_id, long_id);
}

bool same_instant(std::string_view text, std::uint64_t count) {
  forms::time_text t{};
  if (count >> 32 != 0 || forms::read_time_text(text, t) != fault::none) return true;
  // The text is local time and its zone is only an abbreviation: it names the same instant
  // when it differs from the count by a zone offset, a whole number of quarter hours
  // between -12 and +14 hours, and by none at all in UTC or GMT.
  const std::int64_t local =
      forms::days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
          86400 +
      t.hour * 3600 + t.minute * 60 + t.second;
  const std::int64_t offset = local - static_cast<std::int64_t>(count);
  const bool utc = t.zone == "UTC" || t.zone == "GMT";
  return !(offset % 900 != 0 || offset < -12 * 3600 || offset > 14 * 3600 || (utc && offset != 0));
}

}  // namespace mcn::tools::info
