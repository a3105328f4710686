// SPDX-License-Identifier: MIT
// The identification records as mcn info sees them: one row per field, in record order.
//
// Offsets and widths come from the record structs of qodx4471.h (offsetof, sizeof), and
// the fixed values from its constants, so the layout is written once; the decoder, the printer, the
// JSON writer and the checks all walk this table. Adding or changing a field is one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module/id_forms.hpp"
#include "qodx4471.h"

namespace mcn::tools::info {

// How a field's value is shown.
enum class value_kind : unsigned char {
  text,     // NUL-terminated text read from the module
  hex,      // number, shown in hex
  decimal,  // number, shown in decimal
  address,  // 64-bit address, shown relative to the module
  bytes,    // raw bytes (zero fields), shown as hex
};

// The parts of a report, in the order they are printed: the exports, the three records,
// and what the version accessor returns. Only the records have rows in the table below.
enum class record_id : unsigned char {
  exports,
  image_information,
  version_record,
  module_record,
  module_version,
};

inline constexpr record_id all_records[] = {record_id::exports, record_id::image_information,
                                            record_id::version_record, record_id::module_record,
                                            record_id::module_version};

// The name in messages and the JSON key.
constexpr std::string_view record_name(record_id r) {
  switch (r) {
    case record_id::exports:
      return "exports";
    case record_id::image_information:
      return "image_information";
    case record_id::version_record:
      return "version_record";
    case record_id::module_record:
      return "module_record";
    case record_id::module_version:
      return "module_version";
  }
  return {};
}

// The bytes of a record as hosts see it; 0 for the parts that are no record.
constexpr std::size_t record_size(record_id r) {
  return r == record_id::image_information ? MCN_IMAGE_INFORMATION_SIZE
         : r == record_id::version_record  ? MCN_VERSION_RECORD_SIZE
         : r == record_id::module_record   ? MCN_MODULE_RECORD_SIZE
                                           : 0;
}

enum class field_kind : unsigned char {
  in_place_text,   // fixed-width text: characters, a NUL, then zeros
  number,          // little-endian number with one expected value
  zero,            // bytes that must all be zero
  self_address,    // address of the record's own entry `number` bytes in
  record_address,  // address of the module record
  text_address,    // address of a NUL-terminated text
  time_count,      // seconds since 1970 UTC in the low 32 bits, the high 32 bits zero
  code_address,    // address of the version accessor
};

// The form a text must have (module/id_forms.hpp); `exact` compares with the row's text.
using text_form = mcn::module::forms::text_form;

struct field_row {
  record_id record;
  std::string_view key;  // the member's name in qodx4471.h, as printed and in the JSON output
  std::size_t offset;
  std::size_t width;
  field_kind kind;
  text_form form;
  std::string_view text;  // the exact text, for text_form::exact
  std::uint64_t number;   // the expected number; for self_address, the entry it leads to
  value_kind shown;       // how the value is printed
};

// Name, offset and width of a record member, from the struct that hosts see: a field is
// printed under the header's own name for it.
#define MCN_FIELD(record, member) #member, offsetof(::record, member), sizeof(::record::member)

// One maker per kind of field, so that a row names only what differs between fields of
// that kind; how a kind is printed follows from the kind, except for numbers.
namespace rows {
using f = text_form;
using v = value_kind;
constexpr auto B = record_id::image_information;
constexpr auto V = record_id::version_record;
constexpr auto M = record_id::module_record;
constexpr std::uint64_t TO_MODULE_ENTRY = offsetof(::image_information, module_entry);

constexpr field_row in_place(record_id r, std::string_view key, std::size_t offset,
                             std::size_t width, text_form form, std::string_view exact = {}) {
  return {r, key, offset, width, field_kind::in_place_text, form, exact, 0, v::text};
}
constexpr field_row number(record_id r, std::string_view key, std::size_t offset, std::size_t width,
                           std::uint64_t expected, value_kind shown) {
  return {r, key, offset, width, field_kind::number, f::any, {}, expected, shown};
}
constexpr field_row zero(record_id r, std::string_view key, std::size_t offset, std::size_t width) {
  return {r, key, offset, width, field_kind::zero, f::any, {}, 0, v::bytes};
}
constexpr field_row self_address(record_id r, std::string_view key, std::size_t offset,
                                 std::size_t width, std::uint64_t leads_to) {
  return {r, key, offset, width, field_kind::self_address, f::any, {}, leads_to, v::address};
}
constexpr field_row record_address(record_id r, std::string_view key, std::size_t offset,
                                   std::size_t width) {
  return {r, key, offset, width, field_kind::record_address, f::any, {}, 0, v::address};
}
constexpr field_row text_at(record_id r, std::string_view key, std::size_t offset,
                            std::size_t width, text_form form, std::string_view exact = {}) {
  return {r, key, offset, width, field_kind::text_address, form, exact, 0, v::text};
}
constexpr field_row time_count(record_id r, std::string_view key, std::size_t offset,
                               std::size_t width) {
  return {r, key, offset, width, field_kind::time_count, f::any, {}, 0, v::decimal};
}
constexpr field_row code_address(record_id r, std::string_view key, std::size_t offset,
                                 std::size_t width) {
  return {r, key, offset, width, field_kind::code_address, f::any, {}, 0, v::address};
}

inline constexpr field_row table[] = {
    in_place(B, MCN_FIELD(image_information, marker), f::exact, MCN_IMAGE_MARKER),
    number(B, MCN_FIELD(image_information, magic), MCN_IMAGE_MAGIC, v::hex),
    number(B, MCN_FIELD(image_information, count), MCN_IMAGE_COUNT, v::decimal),
    in_place(B, MCN_FIELD(image_information, release_text), f::release_text),
    in_place(B, MCN_FIELD(image_information, release_id), f::release_id_short),
    in_place(B, MCN_FIELD(image_information, build_date), f::build_date),
    zero(B, MCN_FIELD(image_information, zero_46)),
    self_address(B, MCN_FIELD(image_information, self_entry), TO_MODULE_ENTRY),
    text_at(B, MCN_FIELD(image_information, legal_notice), f::legal_notice),
    in_place(B, MCN_FIELD(image_information, field_68), f::exact, MCN_IMAGE_FIELD_68),
    record_address(B, MCN_FIELD(image_information, module_entry)),
    zero(B, MCN_FIELD(image_information, zero_78)),

    text_at(V, MCN_FIELD(version_record, release_id), f::release_id),
    text_at(V, MCN_FIELD(version_record, build_stream), f::build_stream),
    text_at(V, MCN_FIELD(version_record, empty_10), f::exact, ""),
    time_count(V, MCN_FIELD(version_record, build_time)),
    text_at(V, MCN_FIELD(version_record, vxsforce), f::exact, MCN_VERSION_VXSFORCE),
    text_at(V, MCN_FIELD(version_record, build_code), f::build_code),
    text_at(V, MCN_FIELD(version_record, biltins), f::exact, MCN_VERSION_BILTINS),
    text_at(V, MCN_FIELD(version_record, build_code_long), f::build_code_long),
    text_at(V, MCN_FIELD(version_record, empty_40), f::exact, ""),
    text_at(V, MCN_FIELD(version_record, version_word), f::exact, MCN_VERSION_WORD),
    text_at(V, MCN_FIELD(version_record, separator), f::exact, MCN_VERSION_SEPARATOR),
    text_at(V, MCN_FIELD(version_record, empty_58), f::exact, ""),
    text_at(V, MCN_FIELD(version_record, hotfix), f::hotfix),
    text_at(V, MCN_FIELD(version_record, empty_68), f::exact, ""),
    text_at(V, MCN_FIELD(version_record, description), f::description),
    text_at(V, MCN_FIELD(version_record, platform_code), f::platform_code),
    text_at(V, MCN_FIELD(version_record, build_time_text), f::build_time_text),
    zero(V, MCN_FIELD(version_record, zero_88)),

    number(M, MCN_FIELD(module_record, u16_00), MCN_MODULE_U16_00, v::hex),
    number(M, MCN_FIELD(module_record, u16_02), MCN_MODULE_U16_02, v::hex),
    number(M, MCN_FIELD(module_record, u32_04), MCN_MODULE_U32_04, v::hex),
    number(M, MCN_FIELD(module_record, u32_08), MCN_MODULE_U32_08, v::hex),
    in_place(M, MCN_FIELD(module_record, name), f::exact, MCN_MODULE_NAME),
    code_address(M, MCN_FIELD(module_record, module_version)),
    number(M, MCN_FIELD(module_record, u32_20), MCN_MODULE_U32_20, v::hex),
    number(M, MCN_FIELD(module_record, u32_24), MCN_MODULE_U32_24, v::hex),
    number(M, MCN_FIELD(module_record, u32_28), MCN_MODULE_U32_28, v::hex),
    number(M, MCN_FIELD(module_record, u32_2c), MCN_MODULE_U32_2C, v::hex),
};
}  // namespace rows

#undef MCN_FIELD

using rows::table;

// Every row lies inside its record, addresses are 8 bytes and numbers at most 8. The
// index of the first row that does not, or the number of rows.
consteval std::size_t first_misfit_row() {
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const field_row& r = table[i];
    if (r.offset + r.width > record_size(r.record)) return i;
    const bool address = r.kind == field_kind::self_address ||
                         r.kind == field_kind::record_address ||
                         r.kind == field_kind::text_address || r.kind == field_kind::code_address;
    if (address && r.width != 8) return i;
    if ((r.kind == field_kind::number || r.kind == field_kind::time_count) && r.width > 8) return i;
  }
  return std::size(table);
}

// Instantiated with the first misfit row: when a row breaks the rule, the compiler stops
// here and shows its index as the argument of rows_fit in the instantiation it reports.
template <std::size_t FirstMisfitRow>
struct rows_fit {
  static_assert(FirstMisfitRow == std::size(table),
                "a field row runs past its record or has a bad width: its index is the "
                "argument of rows_fit in the instantiation above");
  static constexpr bool value = true;
};
static_assert(rows_fit<first_misfit_row()>::value);

}  // namespace mcn::tools::info
