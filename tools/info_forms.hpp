// SPDX-License-Identifier: MIT
// The forms of the identification texts: release texts and identifiers, dates, keyed
// texts and the build time's text, and the rules that join two fields (both release
// identifiers name one release; the build time's count and text name one instant).
//
// Each check answers with an empty string when the text has its form, else with the
// reason as a phrase that follows the field's name ("is not one digit, ...").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/info_fields.hpp"

namespace mcn::tools::info {

// What is wrong with `s` for `form`; `exact` is the text that text_form::exact asks for.
std::string form_problem(text_form form, std::string_view s, std::string_view exact = {});

// "yyyy-mm-dd hh:mm:ss UTC" for seconds since 1970.
std::string utc_text(std::uint64_t seconds);

// The short identifier (ending in YYMMDD) and the long one (ending in YYYYMMDD) name the
// same release: the same text before the date, and the same date. True when either is too
// short to tell, since its own form check then reports it.
bool same_release(std::string_view short_id, std::string_view long_id);

// The build time's text (local time, "Www Mmm dd hh:mm:ss ZZZ yyyy") names the instant
// `count` (seconds since 1970 UTC). True when the text has no such form, which its own form
// check reports.
bool same_instant(std::string_view time_text, std::uint64_t count);

}  // namespace mcn::tools::info
