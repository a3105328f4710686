// mcn info: decodes the identification records of a loaded module file.
//
// Every address read from the module is checked to lie inside the module's readable
// memory before it is followed, and every entry point inside its executable memory before
// it is called, so a damaged or foreign library gives violations, not a crash.
#include "tools/info.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "module/id_records.hpp"
#include "tools/loaded_library.hpp"

namespace mcn::tools::info {
namespace {

namespace layout = mcn::module::layout;

using mcn_main_fn = const void* (*)(void*, std::uint64_t);
using vxvercn1_fn = std::uint64_t (*)(void*);
using version_fn = const char* (*)();

constexpr std::string_view MARKER = "QEL_Image_Information=";
constexpr std::uint32_t BLOCK_MAGIC = 0xB0BD'EBED;
constexpr std::uint32_t BLOCK_COUNT = 8;
constexpr std::string_view HOTFIX_KEY = "QEL_VERSION_HOTFIX_NUMBER=";
constexpr std::string_view DESCRIPTION_KEY = "VERCON_IMAGE_DESCRIPTION=";
constexpr std::size_t KEYED_TEXT_LENGTH = 65;
constexpr std::size_t TEXT_LIMIT = 1024;   // longest text read from the module
constexpr std::size_t VERSION_GUARD = 64;  // bytes after the 208 that vxvercn1 must not touch
constexpr unsigned char GUARD_BYTE = 0xA5;
constexpr std::size_t HOST_CONTEXT_SIZE = 64;  // the fields the module may follow, and more

constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> WEEKDAYS = {"Thu", "Fri", "Sat", "Sun",
                                                      "Mon", "Tue", "Wed"};  // from 1970-01-01

std::uint64_t le(const unsigned char* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }

template <class Pred>
bool all_of(std::string_view s, Pred p) {
  for (char c : s)
    if (!p(c)) return false;
  return true;
}

int two_digits(std::string_view s, std::size_t at) {
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}
int digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

int month_index(std::string_view s) {
  for (std::size_t i = 0; i < MONTHS.size(); ++i)
    if (MONTHS[i] == s) return static_cast<int>(i);
  return -1;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}
bool valid_date(int y, int m, int d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

std::string utc_text(std::uint64_t seconds) {
  const auto days = static_cast<std::int64_t>(seconds / 86400);
  const auto rest = static_cast<unsigned>(seconds % 86400);
  // Civil date from days since 1970 (the inverse of days_from_civil).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u UTC", static_cast<long long>(y),
                m, d, rest / 3600, rest / 60 % 60, rest % 60);
  return buf;
}

// Form checks: an empty answer means the text has the form.
std::string release_text_form(std::string_view s) {
  if (s.size() == 4 && is_digit(s[0]) && s[1] == '.' && is_digit(s[2]) && is_digit(s[3])) return {};
  return "is not one digit, a point and two digits";
}

std::string release_id_form(std::string_view s, std::size_t date_digits) {
  if (!all_of(s, [](char c) { return is_digit(c) || c == '.' || is_upper(c); }))
    return "holds characters other than digits, points and capital letters";
  if (s.size() < date_digits || !all_of(s.substr(s.size() - date_digits), is_digit))
    return date_digits == 8 ? "does not end in a date YYYYMMDD" : "does not end in a date YYMMDD";
  const std::string_view date = s.substr(s.size() - date_digits);
  const int year = date_digits == 8 ? digits(date.substr(0, 4)) : 2000 + two_digits(date, 0);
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
  if (s[4] == '0' || !valid_date(digits(s.substr(7)), month_index(s.substr(0, 3)) + 1, day))
    return "names no valid date";
  return {};
}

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
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == s.size() ||
      !all_of(s.substr(0, slash), name_char) || !all_of(s.substr(slash + 1), name_char))
    return "is not two names joined by a slash";
  return {};
}

std::string keyed_form(std::string_view s, std::string_view key) {
  if (s.size() != KEYED_TEXT_LENGTH || s.substr(0, key.size()) != key ||
      !all_of(s.substr(key.size()), [](char c) { return c == ' '; }))
    return "is not \"" + std::string(key) + "\" followed by " +
           std::to_string(KEYED_TEXT_LENGTH - key.size()) + " blanks";
  return {};
}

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
  if (t.weekday < 0 || t.month < 1 || !(s[8] == ' ' || (is_digit(s[8]) && s[8] != '0')) ||
      !is_digit(s[9]) || !all_of(s.substr(20, 3), is_letter))
    return form;
  t.day = (s[8] == ' ' ? 0 : s[8] - '0') * 10 + (s[9] - '0');
  t.hour = digits(nums[0]);
  t.minute = digits(nums[1]);
  t.second = digits(nums[2]);
  t.year = digits(nums[3]);
  t.zone = std::string(s.substr(20, 3));
  if (!valid_date(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return "names no valid date and time";
  const std::int64_t days =
      days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  if (((days % 7) + 7) % 7 != t.weekday) return "names the wrong weekday for its date";
  return {};
}

// Reads module memory, only where the library maps readable pages.
class reader {
 public:
  reader(const loaded_library& lib, report& r) : lib_(lib), r_(r) {}

  std::string where(std::uintptr_t address) const {
    if (lib_.contains(address, 1)) return "module+" + hex(address - lib_.base());
    return hex(address) + " (outside the module)";
  }

  // The NUL-terminated text at `address`; false (with a violation) when it is not wholly
  // inside the module or runs past TEXT_LIMIT.
  bool text(std::uintptr_t address, std::string& out, const std::string& what) {
    out.clear();
    if (address == 0) return violation(what + ": address is null");
    for (std::size_t i = 0; i <= TEXT_LIMIT; ++i) {
      if (!lib_.contains(address + i, 1))
        return violation(what + ": text at " + where(address) + " is not inside the module");
      const char c = *reinterpret_cast<const char*>(address + i);
      if (c == '\0') return true;
      out.push_back(c);
    }
    return violation(what + ": text is not terminated within " + std::to_string(TEXT_LIMIT) +
                     " bytes");
  }

  bool violation(std::string v) {
    r_.violations.push_back(std::move(v));
    return false;
  }

 private:
  const loaded_library& lib_;
  report& r_;
};

struct inspector {
  const loaded_library& lib;
  report& r;
  reader rd{lib, r};

  void add(const char* section, unsigned offset, const char* key, value_kind kind, bool present,
           std::string text, std::uint64_t number, std::string note = {}) {
    r.fields.push_back(
        {section, offset, key, kind, present, std::move(text), number, std::move(note)});
  }
  void check(const std::string& where, const std::string& problem) {
    if (!problem.empty()) rd.violation(where + " " + problem);
  }
  static std::string at(const char* section, unsigned offset) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s +0x%02x", section, offset);
    return buf;
  }

  // A fixed-width text field held in place: the text up to its NUL, then zeros.
  std::string in_place_text(const char* section, const unsigned char* rec, unsigned offset,
                            std::size_t width, const char* key) {
    const auto* p = reinterpret_cast<const char*>(rec + offset);
    std::size_t len = 0;
    while (len < width && p[len] != '\0') ++len;
    std::string text(p, len);
    add(section, offset, key, value_kind::text, true, text, 0);
    if (len == width) {
      rd.violation(at(section, offset) + " " + key + ": no NUL within its " +
                   std::to_string(width) + " bytes");
    } else {
      for (std::size_t i = len; i < width; ++i)
        if (p[i] != '\0') {
          rd.violation(at(section, offset) + " " + key + ": bytes after the NUL are not zero");
          break;
        }
    }
    return text;
  }

  void zero_field(const char* section, const unsigned char* rec, unsigned offset, std::size_t width,
                  const char* key) {
    std::string hexed;
    bool zero = true;
    for (std::size_t i = 0; i < width; ++i) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", rec[offset + i]);
      hexed += b;
      zero = zero && rec[offset + i] == 0;
    }
    add(section, offset, key, value_kind::bytes, true, hexed, 0, zero ? "all zero" : "");
    if (!zero) rd.violation(at(section, offset) + " " + key + ": not zero");
  }

  void number_field(const char* section, const unsigned char* rec, unsigned offset,
                    std::size_t width, const char* key, std::uint64_t want, value_kind kind) {
    const std::uint64_t v = le(rec + offset, width);
    add(section, offset, key, kind, true, {}, v);
    if (v != want)
      rd.violation(at(section, offset) + " " + key + ": is " + hex(v) + ", expected " + hex(want));
  }

  // An address entry leading to a text; the text is returned ("" when unreadable).
  std::string text_entry(const char* section, const unsigned char* rec, unsigned offset,
                         const char* key) {
    const std::uintptr_t address = static_cast<std::uintptr_t>(le(rec + offset, 8));
    std::string text;
    const bool ok = rd.text(address, text, at(section, offset) + " " + key);
    add(section, offset, key, value_kind::text, ok, text, address, rd.where(address));
    return ok ? text : std::string{};
  }
  bool text_entry_is(const char* section, const unsigned char* rec, unsigned offset,
                     const char* key, std::string_view want) {
    const std::size_t before = r.violations.size();
    const std::string text = text_entry(section, rec, offset, key);
    if (r.violations.size() != before) return false;
    if (text != want) {
      rd.violation(at(section, offset) + " " + key + ": is not \"" + std::string(want) + "\"");
      return false;
    }
    return true;
  }
};

}  // namespace

bool inspect(const std::string& path, report& out, std::string& error) {
  out = report{};
  out.file = path;
  loaded_library lib(path);
  if (!lib.ok()) {
    error = lib.error();
    return false;
  }
  auto* mcn_main = reinterpret_cast<mcn_main_fn>(lib.symbol("mcn_main"));
  auto* vxvercn1 = reinterpret_cast<vxvercn1_fn>(lib.symbol("vxvercn1"));
  if (mcn_main == nullptr || vxvercn1 == nullptr) {
    error = path + ": not a qodx4471 module (no " +
            (mcn_main == nullptr ? std::string("mcn_main") : std::string("vxvercn1")) + " export)";
    return false;
  }
  if (!lib.contains_code(reinterpret_cast<std::uintptr_t>(mcn_main)) ||
      !lib.contains_code(reinterpret_cast<std::uintptr_t>(vxvercn1))) {
    error = path + ": not a qodx4471 module (its exports are not code of the library)";
    return false;
  }

  inspector in{lib, out};
  reader& rd = in.rd;
  if (void* first = lib.ordinal(1); first != nullptr || lib.ordinal(2) != nullptr) {
    if (first != reinterpret_cast<void*>(mcn_main))
      rd.violation("exports: ordinal 1 is not mcn_main");
    if (lib.ordinal(2) != reinterpret_cast<void*>(vxvercn1))
      rd.violation("exports: ordinal 2 is not vxvercn1");
  }

  // The handshake with a private context that nothing may write.
  static unsigned char context[2][HOST_CONTEXT_SIZE];
  std::memset(context, GUARD_BYTE, sizeof context);
  const auto block_address = reinterpret_cast<std::uintptr_t>(mcn_main(context[0], 0));
  if (reinterpret_cast<std::uintptr_t>(mcn_main(context[1], 1)) != block_address)
    rd.violation("mcn_main: returns another address on its second call");
  bool written = false;
  for (const auto& c : context)
    for (unsigned char b : c) written = written || b != GUARD_BYTE;
  if (written) rd.violation("mcn_main: the handshake wrote into host memory");
  if (!lib.contains(block_address, MCN_IMAGE_INFORMATION_SIZE)) {
    error = path + ": mcn_main returned " + hex(block_address) +
            ", not the address of a 128-byte block inside the module";
    return false;
  }

  // Image information block.
  const char* B = "image_information";
  const auto* block = reinterpret_cast<const unsigned char*>(block_address);
  in.add(B, 0, "address", value_kind::address, true, {}, block_address, rd.where(block_address));
  {
    const std::string marker = in.in_place_text(B, block, 0x00, 24, "marker");
    if (marker != MARKER)
      rd.violation(in.at(B, 0x00) + " marker: is not \"QEL_Image_Information=\"");
  }
  in.number_field(B, block, 0x18, 4, "magic", BLOCK_MAGIC, value_kind::hex);
  in.number_field(B, block, 0x1C, 4, "count", BLOCK_COUNT, value_kind::decimal);
  const std::string release = in.in_place_text(B, block, 0x20, 6, "release_text");
  in.check(in.at(B, 0x20) + " release_text:", release_text_form(release));
  const std::string short_id = in.in_place_text(B, block, 0x26, 20, "release_id");
  in.check(in.at(B, 0x26) + " release_id:", release_id_form(short_id, 6));
  const std::string date = in.in_place_text(B, block, 0x3A, 12, "build_date");
  in.check(in.at(B, 0x3A) + " build_date:", build_date_form(date));
  in.zero_field(B, block, 0x46, 18, "zero_46");
  {
    const std::uintptr_t self = static_cast<std::uintptr_t>(le(block + 0x58, 8));
    in.add(B, 0x58, "self_entry", value_kind::address, true, {}, self, rd.where(self));
    if (self != block_address + 0x70)
      rd.violation(in.at(B, 0x58) + " self_entry: does not lead to the block's own +0x70 entry");
  }
  {
    const std::string legal = in.text_entry(B, block, 0x60, "legal_notice");
    const bool printable = all_of(legal, [](char c) { return c >= ' ' && c <= '~'; });
    if (!legal.empty() && (legal[0] != ' ' || !printable))
      rd.violation(in.at(B, 0x60) +
                   " legal_notice: is not one line of text beginning with a blank");
    else if (legal.empty() && out.fields.back().present)
      rd.violation(in.at(B, 0x60) + " legal_notice: is empty");
  }
  {
    const std::string f68 = in.in_place_text(B, block, 0x68, 8, "field_68");
    if (f68 != "001") rd.violation(in.at(B, 0x68) + " field_68: is not \"001\"");
  }
  const std::uintptr_t module_address = static_cast<std::uintptr_t>(le(block + 0x70, 8));
  in.add(B, 0x70, "module_record", value_kind::address, true, {}, module_address,
         rd.where(module_address));
  in.zero_field(B, block, 0x78, 8, "zero_78");

  // Version record, as vxvercn1 copies it.
  const char* V = "version_record";
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE + VERSION_GUARD> copy;
  copy.fill(GUARD_BYTE);
  const std::uint64_t copied = vxvercn1(copy.data());
  if (copied != 0) rd.violation("vxvercn1: returned " + hex(copied) + ", not 0");
  for (std::size_t i = MCN_VERSION_RECORD_SIZE; i < copy.size(); ++i)
    if (copy[i] != GUARD_BYTE) {
      rd.violation("vxvercn1: wrote beyond the 208 bytes of the record");
      break;
    }
  {
    // Room beyond the record here too: a module that overruns must not overrun us.
    std::array<unsigned char, MCN_VERSION_RECORD_SIZE + VERSION_GUARD> again;
    again.fill(0);
    vxvercn1(again.data());
    if (std::memcmp(again.data(), copy.data(), MCN_VERSION_RECORD_SIZE) != 0)
      rd.violation("vxvercn1: a second call copies other bytes");
  }
  const std::uintptr_t follows = block_address + MCN_IMAGE_INFORMATION_SIZE;
  if (!lib.contains(follows, MCN_VERSION_RECORD_SIZE) ||
      std::memcmp(reinterpret_cast<const void*>(follows), copy.data(), MCN_VERSION_RECORD_SIZE) !=
          0)
    rd.violation("version_record: does not follow the image information block at +0x80");

  const unsigned char* v = copy.data();
  const std::string long_id = in.text_entry(V, v, 0x00, "release_id");
  in.check(in.at(V, 0x00) + " release_id:",
           fixed_form(
               long_id, 18, [](char c) { return is_digit(c) || c == '.' || is_upper(c); },
               "digits, points and capital letters"));
  in.check(in.at(V, 0x00) + " release_id:", release_id_form(long_id, 8));
  if (long_id.size() >= 8 && short_id.size() >= 6 &&
      long_id.substr(0, long_id.size() - 8) + long_id.substr(long_id.size() - 6) != short_id)
    rd.violation("release identifiers: \"" + short_id + "\" and \"" + long_id +
                 "\" do not name the same release");
  in.check(in.at(V, 0x08) + " build_stream:",
           build_stream_form(in.text_entry(V, v, 0x08, "build_stream")));
  in.text_entry_is(V, v, 0x10, "empty_10", "");
  const std::uint64_t build_time = le(v + 0x18, 8);
  in.add(V, 0x18, "build_time", value_kind::decimal, true, {}, build_time,
         build_time >> 32 == 0 ? utc_text(build_time) : std::string{});
  if (build_time >> 32 != 0)
    rd.violation(in.at(V, 0x18) + " build_time: high 32 bits are not zero");
  in.text_entry_is(V, v, 0x20, "vxsforce", "vxsforce");
  in.check(in.at(V, 0x28) + " build_code:",
           fixed_form(
               in.text_entry(V, v, 0x28, "build_code"), 8,
               [](char c) { return is_letter(c) || is_digit(c) || c == '/'; },
               "letters, digits and \"/\""));
  in.text_entry_is(V, v, 0x30, "biltins", "biltins");
  in.check(in.at(V, 0x38) + " build_code_long:",
           fixed_form(
               in.text_entry(V, v, 0x38, "build_code_long"), 19,
               [](char c) { return is_letter(c) || is_digit(c) || c == '/' || c == '-'; },
               "letters, digits, \"-\" and \"/\""));
  in.text_entry_is(V, v, 0x40, "empty_40", "");
  in.text_entry_is(V, v, 0x48, "version", "version");
  in.text_entry_is(V, v, 0x50, "separator", "::");
  in.text_entry_is(V, v, 0x58, "empty_58", "");
  in.check(in.at(V, 0x60) + " hotfix:",
           keyed_form(in.text_entry(V, v, 0x60, "hotfix"), HOTFIX_KEY));
  in.text_entry_is(V, v, 0x68, "empty_68", "");
  in.check(in.at(V, 0x70) + " description:",
           keyed_form(in.text_entry(V, v, 0x70, "description"), DESCRIPTION_KEY));
  in.check(in.at(V, 0x78) + " platform_code:",
           fixed_form(
               in.text_entry(V, v, 0x78, "platform_code"), 5,
               [](char c) { return is_lower(c) || is_digit(c); }, "lower-case letters and digits"));
  {
    const std::size_t before = out.violations.size();
    const std::string text = in.text_entry(V, v, 0x80, "build_time_text");
    time_text t{};
    const std::string bad = out.violations.size() == before ? parse_time_text(text, t) : "";
    in.check(in.at(V, 0x80) + " build_time_text:", bad);
    if (out.violations.size() == before && build_time >> 32 == 0) {
      // The text is local time and its zone is only an abbreviation: it names the same
      // instant when it differs from the count by a zone offset, a whole number of quarter
      // hours between -12 and +14 hours, and by none at all in UTC or GMT.
      const std::int64_t local =
          days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
              86400 +
          t.hour * 3600 + t.minute * 60 + t.second;
      const std::int64_t offset = local - static_cast<std::int64_t>(build_time);
      const bool utc = t.zone == "UTC" || t.zone == "GMT";
      if (offset % 900 != 0 || offset < -12 * 3600 || offset > 14 * 3600 || (utc && offset != 0))
        rd.violation(in.at(V, 0x80) + " build_time_text: names another instant than build_time (" +
                     utc_text(build_time) + ")");
    }
  }
  in.zero_field(V, v, 0x88, 72, "zero_88");

  // Module record.
  const char* M = "module_record";
  if (!lib.contains(module_address, MCN_MODULE_RECORD_SIZE)) {
    rd.violation(in.at(B, 0x70) +
                 " module_record: does not lead to a 48-byte record inside the module");
    return true;
  }
  const auto* m = reinterpret_cast<const unsigned char*>(module_address);
  in.number_field(M, m, 0x00, 2, "u16_00", 0, value_kind::hex);
  in.number_field(M, m, 0x02, 2, "u16_02", 0xFFFF, value_kind::hex);
  in.number_field(M, m, 0x04, 4, "u32_04", 0x400, value_kind::hex);
  in.number_field(M, m, 0x08, 4, "u32_08", 0x400, value_kind::hex);
  if (in.in_place_text(M, m, 0x0C, 12, "name") != "qodx4471")
    rd.violation(in.at(M, 0x0C) + " name: is not \"qodx4471\"");
  const std::uintptr_t accessor = static_cast<std::uintptr_t>(le(m + 0x18, 8));
  in.add(M, 0x18, "module_version", value_kind::address, true, {}, accessor, rd.where(accessor));
  in.number_field(M, m, 0x20, 4, "u32_20", 1, value_kind::hex);
  in.number_field(M, m, 0x24, 4, "u32_24", 0x25D3, value_kind::hex);
  in.number_field(M, m, 0x28, 4, "u32_28", 0x9586BF, value_kind::hex);
  in.number_field(M, m, 0x2C, 4, "u32_2c", 0xF, value_kind::hex);

  // The version accessor, called only when it is code of the module.
  if (!lib.contains_code(accessor)) {
    rd.violation(in.at(M, 0x18) + " module_version: is not code of the module; not called");
    return true;
  }
  auto* version = reinterpret_cast<version_fn>(accessor);
  const auto first = reinterpret_cast<std::uintptr_t>(version());
  if (reinterpret_cast<std::uintptr_t>(version()) != first)
    rd.violation("module_version: returns another address on its second call");
  std::string text;
  const bool ok = rd.text(first, text, "module_version");
  in.add("module_version", 0, "text", value_kind::text, ok, text, first, rd.where(first));
  if (ok) in.check("module_version: text", release_text_form(text));
  return true;
}

namespace {

// Text for a terminal: printable ASCII as it is, everything else as \xNN; inside quotes,
// quote and backslash escaped too.
std::string shown(std::string_view s, bool quoted = true) {
  std::string out;
  for (char c : s) {
    if (c >= ' ' && c <= '~' && (!quoted || (c != '"' && c != '\\'))) {
      out.push_back(c);
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", static_cast<unsigned char>(c));
      out += b;
    }
  }
  return out;
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20 || u >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", u);
      out += b;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string value_text(const field& f) {
  switch (f.kind) {
    case value_kind::text:
      return f.present ? "\"" + shown(f.text) + "\"" : "(unreadable)";
    case value_kind::hex:
      return hex(f.number);
    case value_kind::decimal:
      return std::to_string(f.number);
    case value_kind::address:
      return f.note;
    case value_kind::bytes:
      return f.note.empty() ? f.text : f.note;
  }
  return {};
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> SECTIONS = {{
    {"image_information", "Image information block"},
    {"version_record", "Version record (as vxvercn1 copies it)"},
    {"module_record", "Module record"},
    {"module_version", "Module version accessor"},
}};

}  // namespace

std::string format_table(const report& r) {
  std::string out = "Module file: " + shown(r.file, false) + "\n";
  for (const auto& [section, title] : SECTIONS) {
    bool header = false;
    for (const field& f : r.fields) {
      if (f.section != section) continue;
      if (!header) {
        out += '\n';
        out += title;
        out += '\n';
        header = true;
      }
      char head[64];
      if (f.kind == value_kind::address && f.key == "address")
        std::snprintf(head, sizeof head, "         %-16s ", "(record at)");
      else
        std::snprintf(head, sizeof head, "  +0x%02x  %-16s ", f.offset, f.key.c_str());
      out += head + value_text(f);
      if (f.kind == value_kind::text && f.number != 0) out += "  at " + f.note;
      if (f.kind == value_kind::decimal && !f.note.empty()) out += "  (" + f.note + ")";
      out += "\n";
    }
  }
  out += "\n";
  if (r.violations.empty()) {
    out += "Layout: every field has its form\n";
  } else {
    out += "Layout violations: " + std::to_string(r.violations.size()) + "\n";
    for (const auto& v : r.violations) out += "  " + shown(v, false) + "\n";
  }
  return out;
}

std::string format_json(const report& r) {
  std::string out = "{\n  \"file\": " + json_string(r.file);
  for (const auto& [section, title] : SECTIONS) {
    bool first = true;
    for (const field& f : r.fields) {
      if (f.section != section) continue;
      out += first ? ",\n  \"" + std::string(section) + "\": {\n" : ",\n";
      first = false;
      out += "    " + json_string(f.key) + ": ";
      switch (f.kind) {
        case value_kind::text:
          out += f.present ? json_string(f.text) : "null";
          break;
        case value_kind::hex:
        case value_kind::decimal:
          out += std::to_string(f.number);
          break;
        case value_kind::address:
        case value_kind::bytes:
          out += json_string(value_text(f));
          break;
      }
    }
    if (!first) out += "\n  }";
  }
  out += ",\n  \"violations\": [";
  for (std::size_t i = 0; i < r.violations.size(); ++i)
    out += (i == 0 ? "\n    " : ",\n    ") + json_string(r.violations[i]);
  out += r.violations.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace mcn::tools::info
