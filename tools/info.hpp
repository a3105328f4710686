// mcn info: loads a module file, performs the handshake with a private host context, and
// decodes and checks every identification field that the file itself carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mcn::tools::info {

enum class value_kind {
  text,     // NUL-terminated text read from the module
  hex,      // number, shown in hex
  decimal,  // number, shown in decimal
  address,  // 64-bit address, shown relative to the module
  bytes,    // raw bytes (zero fields), shown as hex
};

struct field {
  std::string section;  // image_information, version_record, module_record, module_version
  unsigned offset;      // within the section's record
  std::string key;      // snake_case name, as in the JSON output
  value_kind kind;
  bool present;          // false when the value could not be read
  std::string text;      // text and bytes values
  std::uint64_t number;  // hex, decimal and address values
  std::string note;      // decoded meaning: module-relative address, UTC time, ...
};

struct report {
  std::string file;
  std::vector<field> fields;
  std::vector<std::string> violations;  // one sentence each, "<where>: <what>"
};

// Loads `path` and fills `out`. False when the file is no such module at all (not
// readable, not a library, missing exports); `error` then says why.
bool inspect(const std::string& path, report& out, std::string& error);

std::string format_table(const report& r);
std::string format_json(const report& r);

}  // namespace mcn::tools::info
