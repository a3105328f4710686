// SPDX-License-Identifier: MIT
// The forms of the identification texts as mcn info words them: each form's edges, and the
// two rules that join two fields.
#include "tools/info_forms.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace info = mcn::tools::info;
using info::text_form;

struct form_case {
  text_form form;
  std::string text;
  const char* problem;  // empty when the text has the form
  const char* why;
};

const std::string HOTFIX = "QEL_VERSION_HOTFIX_NUMBER=";
const std::string DESCRIPTION = "VERCON_IMAGE_DESCRIPTION=";

const form_case form_cases[] = {
    {text_form::any, "anything at all", "", "no form"},
    {text_form::release_text, "4.71", "", "d.dd"},
    {text_form::release_text, "4.7", "is not one digit, a point and two digits", "one short"},
    {text_form::release_text, "4,71", "is not one digit, a point and two digits", "no point"},
    {text_form::release_id, "V4471.0.1.20261222", "", "the default"},
    {text_form::release_id, "V4471.0.1.2026122", "is 17 characters long, not 18",
     "the length comes first"},
    {text_form::release_id, "v4471.0.1.20261222",
     "holds characters other than digits, points and capital letters", "a small letter"},
    {text_form::release_id, "V4471.0.1.A0261222", "does not end in a date YYYYMMDD",
     "a letter inside the date"},
    {text_form::release_id, "V4471.0.1.20261322", "ends in digits that are not a valid date",
     "month 13"},
    {text_form::release_id, "V4471.0.1.21000229", "ends in digits that are not a valid date",
     "2100 is no leap year"},
    {text_form::release_id, "V4471.0.1.20000229", "", "2000 is a leap year"},
    {text_form::release_id_short, "V4471.0.1.261222", "", "the default"},
    {text_form::release_id_short, "V4471.0.1.261", "does not end in a date YYMMDD",
     "too few digits at the end"},
    {text_form::release_id_short, "V4471.0.1.260229", "ends in digits that are not a valid date",
     "2026 is no leap year"},
    {text_form::release_id_short, "V4471.0.1.280229", "", "2028 is a leap year"},
    {text_form::release_id_short, "V4471-0.1.261222",
     "holds characters other than digits, points and capital letters", "a hyphen"},
    {text_form::build_date, "Dec 22 2026", "", "two-digit day"},
    {text_form::build_date, "Dec  2 2026", "", "the day padded with a blank"},
    {text_form::build_date, "Dec 02 2026", "names no valid date", "the day padded with a zero"},
    {text_form::build_date, "Feb 29 2026", "names no valid date", "no leap year"},
    {text_form::build_date, "Dex 22 2026", "is not of the form \"Mmm dd yyyy\"", "no month"},
    {text_form::build_date, "Dec 22 226", "is not of the form \"Mmm dd yyyy\"", "short year"},
    {text_form::legal_notice, " Copyright", "", "begins with a blank"},
    {text_form::legal_notice, "", "is empty", "empty"},
    {text_form::legal_notice, "Copyright", "is not one line of text beginning with a blank",
     "no blank first"},
    {text_form::legal_notice, " two\nlines", "is not one line of text beginning with a blank",
     "a line feed"},
    {text_form::build_stream, "mathcore/rel47", "", "the default"},
    {text_form::build_stream, "mathcore/rel4", "is 13 characters long, not 14", "one short"},
    {text_form::build_stream, "mathcore-rel47", "is not two names joined by a slash", "no slash"},
    {text_form::build_stream, "/mathcorerel47", "is not two names joined by a slash",
     "no first name"},
    {text_form::build_stream, "math/core/rel4", "is not two names joined by a slash",
     "a slash inside the second name"},
    {text_form::build_code, "b4471/01", "", "the default"},
    {text_form::build_code, "b4471/0", "is 7 characters long, not 8", "one short"},
    {text_form::build_code, "b4471-01", "holds characters other than letters, digits and \"/\"",
     "a hyphen"},
    {text_form::build_code_long, "x64-release/4471-01", "", "the default"},
    {text_form::build_code_long, "x64_release/4471-01",
     "holds characters other than letters, digits, \"-\" and \"/\"", "an underscore"},
    {text_form::build_code_long, "x64-release/4471-1", "is 18 characters long, not 19",
     "one short"},
    {text_form::platform_code, "lnx64", "", "the Linux default"},
    {text_form::platform_code, "Win64", "holds characters other than lower-case letters and digits",
     "a capital"},
    {text_form::platform_code, "win6", "is 4 characters long, not 5", "one short"},
    {text_form::hotfix, HOTFIX + std::string(39, ' '), "", "key and blanks"},
    {text_form::hotfix, HOTFIX + std::string(38, ' '),
     "is not \"QEL_VERSION_HOTFIX_NUMBER=\" followed by 39 blanks", "one blank short"},
    {text_form::hotfix, HOTFIX + "1" + std::string(38, ' '),
     "is not \"QEL_VERSION_HOTFIX_NUMBER=\" followed by 39 blanks", "a number patched in"},
    {text_form::description, DESCRIPTION + std::string(40, ' '), "", "key and blanks"},
    {text_form::description, HOTFIX + std::string(39, ' '),
     "is not \"VERCON_IMAGE_DESCRIPTION=\" followed by 40 blanks", "the other key"},
    {text_form::build_time_text, "Mon Dec 22 11:40:00 CET 2025", "", "a local time"},
    {text_form::build_time_text, "Mon Dec  1 11:40:00 CET 2025", "", "the day padded"},
    {text_form::build_time_text, "Tue Dec 22 11:40:00 CET 2025",
     "names the wrong weekday for its date", "the wrong weekday"},
    {text_form::build_time_text, "Mon Dec 22 24:40:00 CET 2025", "names no valid date and time",
     "hour 24"},
    {text_form::build_time_text, "Mon Feb 29 11:40:00 CET 2025", "names no valid date and time",
     "no leap year"},
    {text_form::build_time_text, "Mon Dec 22 11:40:00 +0530 2025",
     "is not of the form \"Www Mmm dd hh:mm:ss ZZZ yyyy\"", "a numeric zone"},
    {text_form::build_time_text, "Mon Dec 02 11:40:00 CET 2025",
     "is not of the form \"Www Mmm dd hh:mm:ss ZZZ yyyy\"", "the day padded with a zero"},
};

TEST(InfoForms, EachFormWordsItsFirstProblem) {
  for (const auto& c : form_cases) {
    SCOPED_TRACE(c.why);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(info::form_problem(c.form, c.text), c.problem);
  }
}

TEST(InfoForms, ExactTextsCompareWhole) {
  EXPECT_EQ(info::form_problem(text_form::exact, "biltins", "biltins"), "");
  EXPECT_EQ(info::form_problem(text_form::exact, "builtins", "biltins"), "is not \"biltins\"");
  EXPECT_EQ(info::form_problem(text_form::exact, "x", ""), "is not \"\"");
}

TEST(InfoForms, BothIdentifiersNameOneRelease) {
  const struct {
    const char *short_id, *long_id;
    bool same;
    const char* why;
  } cases[] = {
      {"V4471.0.1.261222", "V4471.0.1.20261222", true, "the defaults"},
      {"V4471.0.2.261222", "V4471.0.1.20261222", false, "another text before the date"},
      {"V4471.0.1.261223", "V4471.0.1.20261222", false, "another day"},
      {"V4471.0.1.0261222", "V4471.0.1.20261222", false, "a digit of the century kept"},
      {"12345", "V4471.0.1.20261222", true, "too short to tell: its form check reports it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(info::same_release(c.short_id, c.long_id), c.same);
  }
}

TEST(InfoForms, TheTimeTextNamesTheCountsInstant) {
  constexpr std::uint64_t DEC_22_2025_1040_UTC = 1766400000;
  const struct {
    const char* text;
    std::uint64_t count;
    bool same;
    const char* why;
  } cases[] = {
      {"Mon Dec 22 10:40:00 UTC 2025", DEC_22_2025_1040_UTC, true, "UTC"},
      {"Mon Dec 22 11:40:00 CET 2025", DEC_22_2025_1040_UTC, true, "one hour east"},
      {"Mon Dec 22 11:40:00 UTC 2025", DEC_22_2025_1040_UTC, false, "UTC has no offset"},
      {"Mon Dec 22 11:47:00 CET 2025", DEC_22_2025_1040_UTC, false, "no quarter-hour offset"},
      {"Tue Dec 23 01:40:00 XYZ 2025", DEC_22_2025_1040_UTC, false, "15 hours: no zone is"},
      {"Sun Dec 21 22:40:00 XYZ 2025", DEC_22_2025_1040_UTC, true, "12 hours west"},
      {"not a time", DEC_22_2025_1040_UTC, true, "no form: its form check reports it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(info::same_instant(c.text, c.count), c.same);
  }
}

}  // namespace
