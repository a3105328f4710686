// SPDX-License-Identifier: MIT
// mcn info's output: the report as a table for a person, or as one JSON object.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "tools/info.hpp"
#include "tools/shown_text.hpp"

namespace mcn::tools::info {
namespace {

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

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The bytes of `s` as a JSON string of lower-case hex digits, two per byte.
std::string json_hex(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
    out += b;
  }
  return out + "\"";
}

// Beside a text that is not well-formed UTF-8, whose JSON string had to replace bytes, its
// exact bytes under the same key with "_hex" added; nothing for a text that is.
std::string json_exact(std::string_view key, std::string_view s, std::string_view indent) {
  if (is_utf8(s)) return {};
  return ",\n" + std::string(indent) + "\"" + std::string(key) + "_hex\": " + json_hex(s);
}

// A JSON string: UTF-8 passes through, control characters are escaped, and a byte that
// is no part of well-formed UTF-8 becomes U+FFFD, so the output is always valid JSON
// (json_exact then keeps the bytes).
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

// The heading of each part of the table.
constexpr std::string_view title(record_id r) {
  switch (r) {
    case record_id::exports:
      return "Exports";
    case record_id::image_information:
      return "Image information block";
    case record_id::version_record:
      return "Version record (as vxvercn1 copies it)";
    case record_id::module_record:
      return "Module record";
    case record_id::module_version:
      return "Module version accessor";
  }
  return {};
}

}  // namespace

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string value_text(const field& f) {
  switch (f.kind) {
    case value_kind::text:
      if (!f.present && f.note == NOT_CALLED) return f.note;
      if (!f.present) return "(unreadable)";
      {
        // Appended piece by piece: GCC 12 warns falsely on a literal + temporary here.
        std::string quoted(1, '"');
        quoted += shown(f.text);
        quoted += '"';
        return quoted;
      }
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

std::string format_table(const report& r) {
  std::string out = "Module file: " + shown(r.file, false) + "\n";
  out += "File kind: " + r.file_kind + "\n";
  out += r.decoding == "load"
             ? "Decoding: static, then loaded from a private copy and compared (--load ran the "
               "module's code)\n"
             : "Decoding: static, from the file's bytes (no code of the module ran)\n";
  out += "Image information block found by " + shown(r.block_found_how, false) + "\n";
  for (const record_id part : all_records) {
    bool header = false;
    for (const field& f : r.fields) {
      if (f.record != part) continue;
      if (!header) {
        out += '\n';
        out += title(part);
        out += '\n';
        header = true;
      }
      char head[64];
      if (f.record == record_id::exports || f.record == record_id::module_version)
        std::snprintf(head, sizeof head, "         %-16s ", f.key.c_str());
      else if (f.kind == value_kind::address && f.key == "address")
        std::snprintf(head, sizeof head, "         %-16s ", "(record at)");
      else
        std::snprintf(head, sizeof head, "  +0x%02x  %-16s ", f.offset, f.key.c_str());
      out += head + value_text(f);
      // Where a text lies, or, when its address could not be followed, why not (the note
      // is then no address: "holds module+0x... without a relocation").
      if (f.kind == value_kind::text && f.number != 0)
        out += (f.present || f.note.starts_with("module") ? "  at " : "  address ") + f.note;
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
  std::string out = "{\n  \"file\": " + json_string(r.file) + json_exact("file", r.file, "  ");
  out += ",\n  \"file_kind\": " + json_string(r.file_kind);
  out += ",\n  \"decoding\": " + json_string(r.decoding);
  out += ",\n  \"block_found_by\": " + json_string(r.block_found_by);
  for (const record_id part : all_records) {
    bool first = true;
    for (const field& f : r.fields) {
      if (f.record != part) continue;
      out += first ? ",\n  \"" + std::string(record_name(part)) + "\": {\n" : ",\n";
      first = false;
      out += "    " + json_string(f.key) + ": ";
      switch (f.kind) {
        case value_kind::text:
          out += f.present ? json_string(f.text) + json_exact(f.key, f.text, "    ") : "null";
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
  out += r.violations.empty() ? "]" : "\n  ]";
  // Violations quote texts of the file: when one is not UTF-8, every violation's bytes, in
  // the same order, with null for those that are.
  if (!std::all_of(r.violations.begin(), r.violations.end(), is_utf8)) {
    out += ",\n  \"violations_hex\": [";
    for (std::size_t i = 0; i < r.violations.size(); ++i)
      out += (i == 0 ? "\n    " : ",\n    ") +
             (is_utf8(r.violations[i]) ? std::string("null") : json_hex(r.violations[i]));
    out += "\n  ]";
  }
  return out + "\n}\n";
}

}  // namespace mcn::tools::info
