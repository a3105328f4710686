// mcn info: decodes the identification records of a module file.
//
// The static decode reads the file's bytes only: the records are reached through the
// file's own relocated addresses (module_image), and every address is checked to lie in a
// mapped region of the right kind (data for records and texts, code for entry points)
// before anything is read through it. With --load the same field table runs over the
// loaded module's memory, after the handshake, and the two views are compared field by
// field.
#include "tools/info.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/file_input.hpp"
#include "tools/info_fields.hpp"
#include "tools/loaded_library.hpp"
#include "tools/module_image.hpp"

namespace mcn::tools::info {
namespace {

// A field's value as the table and the comparison show it (defined with the printer).
std::string value_text(const field& f);

constexpr std::string_view HOTFIX_KEY = MCN_VERSION_HOTFIX_KEY;
constexpr std::string_view DESCRIPTION_KEY = MCN_VERSION_DESCRIPTION_KEY;
constexpr std::size_t KEYED_TEXT_LENGTH = MCN_VERSION_KEYED_TEXT_LENGTH;
constexpr std::size_t TEXT_LIMIT = 1024;   // longest text read from the module
constexpr std::size_t VERSION_GUARD = 64;  // bytes after the record that vxvercn1 must not touch
constexpr unsigned char GUARD_BYTE = 0xA5;
// The handshake's context: the fields the module may follow, and room past them, all of
// which must stay zero.
constexpr std::size_t HOST_CONTEXT_SIZE = 64;
static_assert(HOST_CONTEXT_SIZE > sizeof(::mcn_host_context));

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

// An offset within a record, as every message shows it: "+0x58".
std::string offset_text(std::size_t offset) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "+0x%02zx", offset);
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

constexpr std::string_view NOT_CALLED = "not called (static decoding)";

std::string wrong_ordinal(unsigned ordinal, const char* name) {
  return "exports: ordinal " + std::to_string(ordinal) + " is not " + name;
}
constexpr std::size_t CODE_WINDOW = 32;  // bytes of mcn_main decoded at most

// Where the records are read from: the file's static image, or the loaded module.
class source {
 public:
  virtual ~source() = default;
  // The address relative to the module: "module+0x2000".
  virtual std::string where(std::uint64_t address) const = 0;
  // Copies `size` bytes at `address`; false unless all of them are data of the module.
  virtual bool data(std::uint64_t address, std::size_t size, unsigned char* out) const = 0;
  // The address held in the 8 bytes at `at` once the module is loaded; false with `why`.
  virtual bool address(std::uint64_t at, std::uint64_t& value, std::string& why) const = 0;
  // True when the loader changes any of these bytes.
  virtual bool changed_at_load(std::uint64_t, std::size_t) const { return false; }
  // True when `address` lies in the module's code.
  virtual bool code(std::uint64_t address) const = 0;
};

std::string relative(std::uint64_t address, std::uint64_t base) {
  return address >= base ? "module+" + hex(address - base) : "module-" + hex(base - address);
}

class static_source final : public source {
 public:
  explicit static_source(const image::module_image& im) : im_(im) {}
  std::string where(std::uint64_t address) const override { return im_.where(address); }
  bool data(std::uint64_t address, std::size_t size, unsigned char* out) const override {
    const image::region* r = im_.find(address, size);
    return r != nullptr && r->readable && !r->executable && im_.bytes(address, size, out);
  }
  bool address(std::uint64_t at, std::uint64_t& value, std::string& why) const override {
    unsigned char b[8];
    if (!data(at, sizeof b, b)) {
      why = "is not inside a data section";
      return false;
    }
    const image::relocation* rel = im_.relocated(at, sizeof b);
    if (rel != nullptr && rel->at == at) {
      if (const std::string* open = im_.unresolved_at(at)) {
        why = "is filled in at load with " + *open;
        return false;
      }
      value = rel->value;
      return true;
    }
    if (rel != nullptr) {
      why = "is only partly covered by a relocation";
      return false;
    }
    value = le(b, sizeof b);
    if (value == 0 || im_.fixed_base) return true;
    // Without a relocation the loader leaves the bytes alone, and they name the right place
    // only where the module happens to load at its own base (always, for a PE image whose
    // relocations are stripped: it loads there or not at all).
    why = "holds " + im_.where(value) + " without a relocation";
    return false;
  }
  bool changed_at_load(std::uint64_t address, std::size_t size) const override {
    return im_.relocated(address, size) != nullptr;
  }
  bool code(std::uint64_t address) const override {
    const image::region* r = im_.find(address, 1);
    return r != nullptr && r->executable;
  }

 private:
  const image::module_image& im_;
};

class live_source final : public source {
 public:
  explicit live_source(const loaded_library& lib) : lib_(lib) {}
  std::string where(std::uint64_t address) const override { return relative(address, lib_.base()); }
  bool data(std::uint64_t address, std::size_t size, unsigned char* out) const override {
    if (!lib_.contains(static_cast<std::uintptr_t>(address), size)) return false;
    std::memcpy(out, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), size);
    return true;
  }
  bool address(std::uint64_t at, std::uint64_t& value, std::string& why) const override {
    unsigned char b[8];
    if (!data(at, sizeof b, b)) {
      why = "is not inside the module";
      return false;
    }
    value = le(b, sizeof b);
    return true;
  }
  bool code(std::uint64_t address) const override {
    return lib_.contains_code(static_cast<std::uintptr_t>(address));
  }

 private:
  const loaded_library& lib_;
};

// One record's bytes and where they came from.
struct record_bytes {
  record_id id;
  const char* section;
  std::uint64_t address;  // where the record lies in the module
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE> bytes{};
  bool copy = false;  // a copy (vxvercn1's): its addresses are read from the bytes
};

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
      std::string bad = fixed_form(s, 18, release_char, "digits, points and capital letters");
      return bad.empty() ? release_id_form(s, 8) : bad;
    }
    case text_form::build_date:
      return build_date_form(s);
    case text_form::legal_notice:
      if (s.empty()) return "is empty";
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
      time_text t{};
      return parse_time_text(s, t);
    }
  }
  return {};
}

struct inspector {
  const source& src;
  report& r;
  std::uint64_t module_address = 0;
  bool module_address_ok = false;
  std::uint64_t accessor = 0;
  bool accessor_ok = false;

  void violation(std::string v) { r.violations.push_back(std::move(v)); }
  // An address for the report: relative to the module, or "null".
  std::string name(std::uint64_t address) const {
    return address == 0 ? std::string("null") : src.where(address);
  }
  void add(const char* section, unsigned offset, std::string_view key, value_kind kind,
           bool present, std::string text, std::uint64_t number, std::string note = {}) {
    r.fields.push_back({section, offset, std::string(key), kind, present, std::move(text), number,
                        std::move(note)});
  }
  static std::string at(const char* section, std::size_t offset) {
    return std::string(section) + " " + offset_text(offset);
  }

  // The NUL-terminated text at `address`; false (with a violation) when it is not wholly
  // inside the module's data or runs past TEXT_LIMIT.
  bool text(std::uint64_t address, std::string& out, const std::string& what) {
    out.clear();
    if (address == 0) {
      violation(what + ": address is null");
      return false;
    }
    for (std::size_t i = 0; i <= TEXT_LIMIT; ++i) {
      unsigned char c;
      if (address + i < address || !src.data(address + i, 1, &c)) {
        violation(what + ": text at " + src.where(address) + " is not inside the module's data");
        return false;
      }
      if (src.changed_at_load(address + i, 1)) {
        violation(what + ": text at " + src.where(address) + " is changed by a relocation");
        return false;
      }
      if (c == '\0') return true;
      out.push_back(static_cast<char>(c));
    }
    violation(what + ": text is not terminated within " + std::to_string(TEXT_LIMIT) + " bytes");
    return false;
  }

  // The fields of one record, row by row.
  void run(const record_bytes& rec) {
    for (const field_row& row : table) {
      if (row.record != rec.id) continue;
      const unsigned char* p = rec.bytes.data() + row.offset;
      const auto offset = static_cast<unsigned>(row.offset);
      const std::string here = at(rec.section, row.offset) + " " + std::string(row.key);
      const bool in_place = row.kind == field_kind::in_place_text ||
                            row.kind == field_kind::number || row.kind == field_kind::zero ||
                            row.kind == field_kind::time_count;
      if (in_place && !rec.copy && src.changed_at_load(rec.address + row.offset, row.width))
        violation(here + ": is changed by a relocation");
      std::uint64_t value = 0;
      std::string why;
      bool ok = true;
      if (!in_place) {
        if (rec.copy)
          value = le(p, row.width);
        else
          ok = src.address(rec.address + row.offset, value, why);
        if (!ok) violation(here + ": address " + why);
      }
      switch (row.kind) {
        case field_kind::in_place_text: {
          const auto* c = reinterpret_cast<const char*>(p);
          std::size_t len = 0;
          while (len < row.width && c[len] != '\0') ++len;
          const std::string s(c, len);
          add(rec.section, offset, row.key, row.shown, true, s, 0);
          if (len == row.width) {
            violation(here + ": no NUL within its " + std::to_string(row.width) + " bytes");
          } else {
            for (std::size_t i = len; i < row.width; ++i)
              if (c[i] != '\0') {
                violation(here + ": bytes after the NUL are not zero");
                break;
              }
          }
          if (const std::string bad = form_problem(row.form, s, row.text); !bad.empty())
            violation(here + ": " + bad);
          break;
        }
        case field_kind::number: {
          const std::uint64_t v = le(p, row.width);
          add(rec.section, offset, row.key, row.shown, true, {}, v);
          if (v != row.number) violation(here + ": is " + hex(v) + ", expected " + hex(row.number));
          break;
        }
        case field_kind::zero: {
          std::string hexed;
          bool zero = true;
          for (std::size_t i = 0; i < row.width; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", p[i]);
            hexed += b;
            zero = zero && p[i] == 0;
          }
          add(rec.section, offset, row.key, row.shown, true, hexed, 0, zero ? "all zero" : "");
          if (!zero) violation(here + ": not zero");
          break;
        }
        case field_kind::time_count: {
          const std::uint64_t v = le(p, row.width);
          add(rec.section, offset, row.key, row.shown, true, {}, v,
              v >> 32 == 0 ? utc_text(v) : std::string{});
          if (v >> 32 != 0) violation(here + ": high 32 bits are not zero");
          break;
        }
        case field_kind::self_address:
          add(rec.section, offset, row.key, row.shown, ok, {}, value, ok ? name(value) : why);
          if (ok && value != rec.address + row.number)
            violation(here + ": does not lead to the block's own " + offset_text(row.number) +
                      " entry");
          break;
        case field_kind::record_address:
          add(rec.section, offset, row.key, row.shown, ok, {}, value, ok ? name(value) : why);
          module_address = value;
          module_address_ok = ok;
          break;
        case field_kind::code_address:
          add(rec.section, offset, row.key, row.shown, ok, {}, value, ok ? name(value) : why);
          accessor = value;
          accessor_ok = ok;
          break;
        case field_kind::text_address: {
          std::string s;
          const bool read = ok && text(value, s, here);
          add(rec.section, offset, row.key, row.shown, read, s, value, ok ? name(value) : why);
          if (read)
            if (const std::string bad = form_problem(row.form, s, row.text); !bad.empty())
              violation(here + ": " + bad);
          break;
        }
      }
    }
  }

  // The module record, wherever the block's entry leads.
  void module_record() {
    record_bytes m{record_id::module_record, "module_record", module_address};
    if (!module_address_ok) return;
    if (!src.data(module_address, MCN_MODULE_RECORD_SIZE, m.bytes.data())) {
      violation(at("image_information", rows::TO_MODULE_ENTRY) +
                " module_record: does not lead to a " + std::to_string(MCN_MODULE_RECORD_SIZE) +
                "-byte record inside the module's data");
      return;
    }
    run(m);
  }

  void exports(std::uint64_t mcn_main, std::uint64_t vxvercn1) {
    add("exports", 0, "mcn_main", value_kind::address, true, {}, mcn_main, src.where(mcn_main));
    add("exports", 0, "vxvercn1", value_kind::address, true, {}, vxvercn1, src.where(vxvercn1));
  }
};

const field* find_field(const report& r, std::string_view section, std::string_view key) {
  for (const field& f : r.fields)
    if (f.section == section && f.key == key) return &f;
  return nullptr;
}

// Checks that join two fields: the two release identifiers, and the build time's count
// and text.
void cross_checks(report& r) {
  const field* short_field = find_field(r, "image_information", "release_id");
  const field* long_field = find_field(r, "version_record", "release_id");
  if (short_field != nullptr && long_field != nullptr && long_field->present) {
    const std::string& short_id = short_field->text;
    const std::string& long_id = long_field->text;
    if (long_id.size() >= 8 && short_id.size() >= 6 &&
        long_id.substr(0, long_id.size() - 8) + long_id.substr(long_id.size() - 6) != short_id)
      r.violations.push_back("release identifiers: \"" + short_id + "\" and \"" + long_id +
                             "\" do not name the same release");
  }
  const field* count = find_field(r, "version_record", "build_time");
  const field* text = find_field(r, "version_record", "build_time_text");
  time_text t{};
  if (count == nullptr || text == nullptr || !text->present || count->number >> 32 != 0 ||
      !parse_time_text(text->text, t).empty())
    return;
  // The text is local time and its zone is only an abbreviation: it names the same instant
  // when it differs from the count by a zone offset, a whole number of quarter hours
  // between -12 and +14 hours, and by none at all in UTC or GMT.
  const std::int64_t local =
      days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
          86400 +
      t.hour * 3600 + t.minute * 60 + t.second;
  const std::int64_t offset = local - static_cast<std::int64_t>(count->number);
  const bool utc = t.zone == "UTC" || t.zone == "GMT";
  if (offset % 900 != 0 || offset < -12 * 3600 || offset > 14 * 3600 || (utc && offset != 0))
    r.violations.push_back(inspector::at("version_record", text->offset) +
                           " build_time_text: names another instant than build_time (" +
                           utc_text(count->number) + ")");
}

// The block that mcn_main returns, from its code: an optional endbr64, stores of a
// register into rip-relative memory (the handshake keeping its context), then rax set by
// `lea disp(%rip), %rax` or loaded by `mov disp(%rip), %rax` from a relocated pointer, and
// `ret`. Nothing else is recognised; nothing is executed.
bool block_from_code(const image::module_image& im, const static_source& src, std::uint64_t entry,
                     std::uint64_t& block, std::string& how) {
  const image::region* r = im.find(entry, 1);
  if (r == nullptr || !r->executable) return false;
  const std::uint64_t room = r->start + r->size - entry;
  const std::size_t n = static_cast<std::size_t>(room < CODE_WINDOW ? room : CODE_WINDOW);
  std::array<unsigned char, CODE_WINDOW> code{};
  if (!im.bytes(entry, n, code.data())) return false;
  constexpr unsigned char REX_W = 0x48, STORE = 0x89, LEA = 0x8D, LOAD = 0x8B, RET = 0xC3;
  constexpr unsigned char ENDBR64[] = {0xF3, 0x0F, 0x1E, 0xFA};
  constexpr std::size_t RIP_FORM = 7;  // REX.W, opcode, ModRM, disp32
  bool have = false;
  for (std::size_t i = 0; i < n;) {
    if (n - i >= sizeof ENDBR64 && i == 0 && std::memcmp(code.data(), ENDBR64, 4) == 0) {
      i += sizeof ENDBR64;
      continue;
    }
    if (code[i] == RET) return have;
    // ModRM with mod 00 and r/m 101: a rip-relative operand.
    if (n - i < RIP_FORM || code[i] != REX_W || (code[i + 2] & 0xC7) != 0x05) return false;
    const unsigned op = code[i + 1], reg = (code[i + 2] >> 3) & 7;
    const auto disp = static_cast<std::int32_t>(static_cast<std::uint32_t>(le(&code[i + 3], 4)));
    const std::uint64_t target = entry + i + RIP_FORM + static_cast<std::uint64_t>(disp);
    i += RIP_FORM;
    if (op == STORE) continue;
    if (reg != 0) return false;  // only rax carries the result
    if (op == LEA) {
      block = target;
      how = "decoding mcn_main's code (lea of the block's address)";
    } else if (op == LOAD) {
      std::string why;
      if (!src.address(target, block, why)) return false;
      how = "decoding mcn_main's code (load of the block's address from " + im.where(target) + ")";
    } else {
      return false;
    }
    have = true;
  }
  return false;
}

// The block by its self-reference: the one relocated entry that leads from the block's
// self_entry to its module_entry.
bool block_from_self_reference(const image::module_image& im, std::uint64_t& block) {
  constexpr std::uint64_t SELF = offsetof(::image_information, self_entry);
  std::size_t found = 0;
  for (const image::relocation& rel : im.relocations)
    if (rel.value - rel.at == rows::TO_MODULE_ENTRY - SELF && im.unresolved_at(rel.at) == nullptr) {
      block = rel.at - SELF;
      ++found;
    }
  return found == 1;
}

// The module's two exports as the platform loader finds them: by name, and in a PE file by
// ordinal too.
struct module_exports {
  image::exported mcn_main, vxvercn1, by_ordinal_1, by_ordinal_2;
};

bool find_module_exports(const image::module_image& im, module_exports& ex, std::string& error) {
  constexpr std::array<std::string_view, 2> names{MCN_MAIN_NAME, MCN_VXVERCN1_NAME};
  std::array<image::exported, 2> found;
  if (!image::find_exports(im, names, found, error)) return false;
  ex.mcn_main = found[0];
  ex.vxvercn1 = found[1];
  return image::find_export_by_ordinal(im, MCN_MAIN_ORDINAL, ex.by_ordinal_1, error) &&
         image::find_export_by_ordinal(im, MCN_VXVERCN1_ORDINAL, ex.by_ordinal_2, error);
}

bool inspect_image(const image::module_image& im, module_exports& ex, report& out,
                   std::string& error) {
  out.file_kind = std::string(im.kind_text());
  out.decoding = "static";
  if (!find_module_exports(im, ex, error)) return false;
  if (!ex.mcn_main.found || !ex.vxvercn1.found) {
    error = std::string("not a qodx4471 module (no ") +
            (!ex.mcn_main.found ? MCN_MAIN_NAME : MCN_VXVERCN1_NAME) + " export)";
    return false;
  }
  static_source src(im);
  if (!src.code(ex.mcn_main.address) || !src.code(ex.vxvercn1.address)) {
    error = "not a qodx4471 module (its exports are not code of the module)";
    return false;
  }
  inspector in{src, out};
  in.exports(ex.mcn_main.address, ex.vxvercn1.address);
  if (im.kind == image::file_kind::pe32_plus) {
    if (!ex.by_ordinal_1.found || ex.by_ordinal_1.address != ex.mcn_main.address)
      in.violation(wrong_ordinal(MCN_MAIN_ORDINAL, MCN_MAIN_NAME));
    if (!ex.by_ordinal_2.found || ex.by_ordinal_2.address != ex.vxvercn1.address)
      in.violation(wrong_ordinal(MCN_VXVERCN1_ORDINAL, MCN_VXVERCN1_NAME));
  }

  std::uint64_t block = 0;
  if (block_from_code(im, src, ex.mcn_main.address, block, out.block_found_how)) {
    out.block_found_by = "mcn_main_code";
  } else if (block_from_self_reference(im, block)) {
    out.block_found_by = "self_reference";
    out.block_found_how = "its self-reference (" +
                          offset_text(offsetof(::image_information, self_entry)) + " leads to " +
                          offset_text(rows::TO_MODULE_ENTRY) +
                          "); mcn_main's code is not the known pattern";
  } else {
    error =
        "no image information block: mcn_main's code is not the known pattern and no "
        "single block refers to itself";
    return false;
  }

  record_bytes b{record_id::image_information, "image_information", block};
  if (!src.data(block, MCN_IMAGE_INFORMATION_SIZE, b.bytes.data())) {
    error = "the image information block at " + src.where(block) + " is not " +
            std::to_string(MCN_IMAGE_INFORMATION_SIZE) + " bytes of the module's data";
    return false;
  }
  in.add(b.section, 0, "address", value_kind::address, true, {}, block, src.where(block));
  in.run(b);

  // vxvercn1 copies the record that follows the block; it is read where it lies.
  record_bytes v{record_id::version_record, "version_record", block + MCN_IMAGE_INFORMATION_SIZE};
  if (src.data(v.address, MCN_VERSION_RECORD_SIZE, v.bytes.data()))
    in.run(v);
  else
    in.violation("version_record: the " + std::to_string(MCN_VERSION_RECORD_SIZE) +
                 " bytes after the image information block are not the module's data");
  in.module_record();

  if (in.accessor_ok && !src.code(in.accessor))
    in.violation(inspector::at("module_record", offsetof(::module_record, module_version)) +
                 " module_version: is not code of the module; not called");
  in.add("module_version", 0, "text", value_kind::text, false, {}, 0, std::string(NOT_CALLED));
  cross_checks(out);
  return true;
}

// The live view: the handshake, vxvercn1 and the accessor called, every address checked
// to lie in the loaded module before it is followed.
bool inspect_loaded(const loaded_library& lib, std::uint64_t mcn_main_address,
                    std::uint64_t vxvercn1_address, report& out, std::string& error) {
  live_source src(lib);
  auto* mcn_main = reinterpret_cast<::mcn_main_fn*>(static_cast<std::uintptr_t>(mcn_main_address));
  auto* vxvercn1 = reinterpret_cast<::vxvercn1_fn*>(static_cast<std::uintptr_t>(vxvercn1_address));
  inspector in{src, out};
  in.exports(mcn_main_address, vxvercn1_address);
  if (void* first = lib.ordinal(MCN_MAIN_ORDINAL);
      first != nullptr || lib.ordinal(MCN_VXVERCN1_ORDINAL) != nullptr) {
    if (first != reinterpret_cast<void*>(mcn_main))
      in.violation(wrong_ordinal(MCN_MAIN_ORDINAL, MCN_MAIN_NAME));
    if (lib.ordinal(MCN_VXVERCN1_ORDINAL) != reinterpret_cast<void*>(vxvercn1))
      in.violation(wrong_ordinal(MCN_VXVERCN1_ORDINAL, MCN_VXVERCN1_NAME));
  }

  // The handshake with a private context that nothing may write.
  alignas(::mcn_host_context) std::array<unsigned char, HOST_CONTEXT_SIZE> context{};
  const auto block = reinterpret_cast<std::uintptr_t>(
      mcn_main(reinterpret_cast<::mcn_host_context*>(context.data()), 0));
  for (unsigned char c : context)
    if (c != 0) {
      in.violation("mcn_main: wrote into the host context");
      break;
    }
  record_bytes b{record_id::image_information, "image_information", block};
  if (block == 0 || !src.data(block, MCN_IMAGE_INFORMATION_SIZE, b.bytes.data())) {
    error = "mcn_main returned " + src.where(block) + ", not the address of a " +
            std::to_string(MCN_IMAGE_INFORMATION_SIZE) + "-byte block inside the module";
    return false;
  }
  in.add(b.section, 0, "address", value_kind::address, true, {}, block, src.where(block));
  in.run(b);

  // Version record, as vxvercn1 copies it.
  record_bytes v{record_id::version_record, "version_record", 0};
  v.copy = true;
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE + VERSION_GUARD> copy;
  copy.fill(GUARD_BYTE);
  const std::uint64_t copied = vxvercn1(copy.data());
  if (copied != 0) in.violation("vxvercn1: returned " + hex(copied) + ", not 0");
  for (std::size_t i = MCN_VERSION_RECORD_SIZE; i < copy.size(); ++i)
    if (copy[i] != GUARD_BYTE) {
      in.violation("vxvercn1: wrote beyond the " + std::to_string(MCN_VERSION_RECORD_SIZE) +
                   " bytes of the record");
      break;
    }
  {
    // Room beyond the record here too: a module that overruns must not overrun us.
    std::array<unsigned char, MCN_VERSION_RECORD_SIZE + VERSION_GUARD> again;
    again.fill(0);
    vxvercn1(again.data());
    if (std::memcmp(again.data(), copy.data(), MCN_VERSION_RECORD_SIZE) != 0)
      in.violation("vxvercn1: a second call copies other bytes");
  }
  std::memcpy(v.bytes.data(), copy.data(), MCN_VERSION_RECORD_SIZE);
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE> follows{};
  if (!src.data(block + MCN_IMAGE_INFORMATION_SIZE, follows.size(), follows.data()) ||
      follows != v.bytes)
    in.violation("version_record: does not follow the image information block at " +
                 offset_text(MCN_IMAGE_INFORMATION_SIZE));
  in.run(v);
  in.module_record();

  // The version accessor, called only when it is code of the module.
  if (!in.accessor_ok) return true;
  if (!src.code(in.accessor)) {
    in.violation(inspector::at("module_record", offsetof(::module_record, module_version)) +
                 " module_version: is not code of the module; not called");
    return true;
  }
  auto* version = reinterpret_cast<::module_version_fn*>(static_cast<std::uintptr_t>(in.accessor));
  const auto first = reinterpret_cast<std::uintptr_t>(version());
  if (reinterpret_cast<std::uintptr_t>(version()) != first)
    in.violation("module_version: returns another address on its second call");
  std::string text;
  const bool ok = in.text(first, text, "module_version");
  in.add("module_version", 0, "text", value_kind::text, ok, text, first, src.where(first));
  if (ok)
    if (const std::string bad = release_text_form(text); !bad.empty())
      in.violation("module_version: text " + bad);
  cross_checks(out);
  return true;
}

}  // namespace

void compare(const report& file, report& live) {
  for (const field& f : file.fields) {
    if (f.section == "module_version") continue;
    const field* g = find_field(live, f.section, f.key);
    const std::string here = f.section == "exports"
                                 ? "exports " + f.key
                                 : inspector::at(f.section.c_str(), f.offset) + " " + f.key;
    if (g == nullptr) {
      live.violations.push_back(here + ": in the file, but not read from the loaded module");
      continue;
    }
    bool same = f.present == g->present && f.kind == g->kind;
    if (same) switch (f.kind) {
        case value_kind::text:
          same = !f.present || (f.text == g->text && f.note == g->note);
          break;
        case value_kind::hex:
        case value_kind::decimal:
          same = f.number == g->number;
          break;
        case value_kind::address:
        case value_kind::bytes:
          same = f.note == g->note && f.text == g->text;
          break;
      }
    if (!same)
      live.violations.push_back(here + ": loaded " + value_text(*g) + ", the file holds " +
                                value_text(f));
  }
  for (const std::string& v : file.violations)
    if (std::find(live.violations.begin(), live.violations.end(), v) == live.violations.end())
      live.violations.push_back(v);
}

namespace {

// The static decode of `bytes`, named `name`: the image and its exports stay in `im` and
// `ex` for a load that follows.
bool decode_and_inspect(std::span<const unsigned char> bytes, const std::string& name,
                        image::module_image& im, module_exports& ex, report& out,
                        std::string& error) {
  out = report{};
  out.file = name;
  std::string why;
  if (!image::decode(bytes, im, why) || !inspect_image(im, ex, out, why)) {
    error = name + ": " + why;
    return false;
  }
  return true;
}

}  // namespace

bool inspect_bytes(std::span<const unsigned char> bytes, const std::string& name, report& out,
                   std::string& error) {
  image::module_image im;
  module_exports ex;
  return decode_and_inspect(bytes, name, im, ex, out, error);
}

bool inspect(const std::string& path, report& out, std::string& error, bool load) {
  out = report{};
  out.file = path;
  std::vector<unsigned char> bytes;
  if (!read_module_file(path, bytes, error)) return false;
  image::module_image im;
  module_exports ex;
  if (!decode_and_inspect(bytes, path, im, ex, out, error)) return false;
  if (!load) return true;

  if ((im.kind == image::file_kind::pe32_plus) != loaded_library::loads_pe()) {
    error = path + ": --load: a " + std::string(im.kind_text()) +
            " cannot be loaded on this platform; without --load it is decoded";
    return false;
  }
  const loaded_library lib(bytes, path);
  if (!lib.ok()) {
    error = lib.error();
    return false;
  }
  report live;
  live.file = path;
  live.file_kind = out.file_kind;
  live.decoding = "load";
  live.block_found_by = out.block_found_by;
  live.block_found_how = out.block_found_how;
  const std::uint64_t base = lib.base();
  // The exports where the decode found them, relative to where the loader put the module.
  const auto mcn_main = reinterpret_cast<std::uintptr_t>(lib.symbol(MCN_MAIN_NAME));
  const auto vxvercn1 = reinterpret_cast<std::uintptr_t>(lib.symbol(MCN_VXVERCN1_NAME));
  if (mcn_main != base + (ex.mcn_main.address - im.base) ||
      vxvercn1 != base + (ex.vxvercn1.address - im.base)) {
    error = path + ": --load: the loader's exports are not those of the file";
    return false;
  }
  if (!inspect_loaded(lib, mcn_main, vxvercn1, live, error)) {
    error = path + ": " + error;
    return false;
  }
  compare(out, live);
  out = std::move(live);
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

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned lead = b(0);
  std::size_t n = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing above U+10FFFF.
  if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) ||
      (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F))
    return 0;
  return n;
}

// A JSON string: UTF-8 passes through, control characters are escaped, and a byte that
// is no part of well-formed UTF-8 becomes U+FFFD, so the output is always valid JSON.
std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto u = static_cast<unsigned char>(s[i]);
    const std::size_t n = utf8_sequence(s.substr(i));
    if (u == '"' || u == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(u));
    } else if (u < 0x20 || u == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", u);
      out += b;
    } else if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    } else {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

std::string value_text(const field& f) {
  switch (f.kind) {
    case value_kind::text:
      if (!f.present && f.note == NOT_CALLED) return f.note;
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

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> SECTIONS = {{
    {"exports", "Exports"},
    {"image_information", "Image information block"},
    {"version_record", "Version record (as vxvercn1 copies it)"},
    {"module_record", "Module record"},
    {"module_version", "Module version accessor"},
}};

}  // namespace

std::string format_table(const report& r) {
  std::string out = "Module file: " + shown(r.file, false) + "\n";
  out += "File kind: " + r.file_kind + "\n";
  out += r.decoding == "load"
             ? "Decoding: static, then loaded from a private copy and compared (--load ran the "
               "module's code)\n"
             : "Decoding: static, from the file's bytes (no code of the module ran)\n";
  out += "Image information block found by " + shown(r.block_found_how, false) + "\n";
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
      if (f.section == "exports")
        std::snprintf(head, sizeof head, "         %-16s ", f.key.c_str());
      else if (f.kind == value_kind::address && f.key == "address")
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
  out += ",\n  \"file_kind\": " + json_string(r.file_kind);
  out += ",\n  \"decoding\": " + json_string(r.decoding);
  out += ",\n  \"block_found_by\": " + json_string(r.block_found_by);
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
