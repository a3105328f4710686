// SPDX-License-Identifier: MIT
// Fuzz target: mcn info's static decoder on arbitrary file bytes.
//
// Input: the bytes of a module file. The decoder either refuses it, with a reason, or
// reports its fields; the table and JSON writers then format that report. Nothing may
// crash, hang, leak or read outside the input, and no code of the input ever runs: the
// decoder only reads it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "tools/info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace info = mcn::tools::info;
  const std::string name = "fuzz.bin";
  info::report r;
  std::string error;
  if (!info::inspect_bytes(std::span(data, size), name, r, error)) {
    if (error.size() <= name.size() + 2 || error.compare(0, name.size() + 2, name + ": ") != 0)
      mcn::fuzz::fail("a refusal without a reason: \"%s\"", error.c_str());
    return 0;
  }
  if (r.decoding != "static" || r.block_found_by.empty())
    mcn::fuzz::fail("a report without its decoding");
  const std::string table = info::format_table(r);
  const std::string json = info::format_json(r);
  if (table.find("Module file: fuzz.bin\n") != 0 || json.empty() || json.back() != '\n')
    mcn::fuzz::fail("a report that does not format");
  return 0;
}
