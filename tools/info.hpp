// SPDX-License-Identifier: MIT
// mcn info: decodes and checks every identification field that a module file carries.
//
// By default the file is only read: its bytes are decoded as the loader would map them
// and the records are reached through the file's own relocated addresses, so none of the
// module's code runs. With `load`, the file that was decoded is then loaded from a private
// copy, the live records are read after the handshake, and every field is compared with
// the static decode.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/info_fields.hpp"

namespace mcn::tools::info {

struct field {
  record_id record;  // the part of the report it belongs to
  unsigned offset;   // within the record
  std::string key;   // snake_case name, as in the JSON output
  value_kind kind;
  bool present;          // false when the value could not be read (or was not asked for)
  std::string text;      // text and bytes values
  std::uint64_t number;  // hex, decimal and address values
  std::string note;      // decoded meaning: module-relative address, UTC time, ...
};

struct report {
  std::string file;
  std::string file_kind;        // "ELF64 x86-64 shared object" or "PE32+ x86-64 DLL"
  std::string decoding;         // "static" or "load"
  std::string block_found_by;   // "mcn_main_code" or "self_reference"
  std::string block_found_how;  // one line for the table
  std::vector<field> fields;
  std::vector<std::string> violations;  // one sentence each, "<where>: <what>"
};

// Reads `path` and fills `out`; with `load`, also loads it (running its code) and compares.
// False when the file is no such module at all (unreadable, not a decodable module, no
// exports, no image information block); `error` then says why.
// With `load`, `warn` is told what is unusual about the module before its code runs (an
// mcn_main that is not the known pattern, imports beyond KERNEL32's RaiseException); the
// module is loaded all the same.
bool inspect(const std::string& path, report& out, std::string& error, bool load = false,
             const std::function<void(const std::string&)>& warn = {});

// The static decode of a module file's bytes, named `name` in the report.
bool inspect_bytes(std::span<const unsigned char> bytes, const std::string& name, report& out,
                   std::string& error);

// Every field of the file's decode against the loaded module's: each difference, and each
// violation of the file's that the live view lacks, is added to `live`'s violations. The
// accessor's text exists only in the live view.
void compare(const report& file, report& live);

// What the static decode shows for the version accessor's text, which only a call gives.
inline constexpr std::string_view NOT_CALLED = "not called (static decoding)";

// A number as every message and the table show it: "0x" and lower-case hex digits.
std::string hex(std::uint64_t v);

// A field's value as the table and the comparison show it.
std::string value_text(const field& f);

std::string format_table(const report& r);
std::string format_json(const report& r);

}  // namespace mcn::tools::info
