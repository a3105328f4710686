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

#include "qodx4471.h"
#include "tools/info.hpp"

namespace mcn::tools::info {

enum class record_id : unsigned char { image_information, version_record, module_record };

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

// The form a text must have; `exact` compares with the row's text.
enum class text_form : unsigned char {
  any,
  exact,
  release_text,      // d.dd
  release_id_short,  // ends in YYMMDD
  release_id,        // 18 characters ending in YYYYMMDD
  build_date,        // Mmm dd yyyy
  legal_notice,      // one line beginning with a blank
  build_stream,      // two names joined by a slash, 14 characters
  build_code,        // 8 letters, digits, "/"
  build_code_long,   // 19 letters, digits, "-", "/"
  hotfix,            // key and 39 blanks
  description,       // key and 40 blanks
  platform_code,     // 5 lower-case letters and digits
  build_time_text,   // Www Mmm dd hh:mm:ss ZZZ yyyy
};

struct field_row {
  record_id record;
  std::string_view key;  // as printed and in the JSON output
  std::size_t offset;
  std::size_t width;
  field_kind kind;
  text_form form;
  std::string_view text;  // the exact text, for text_form::exact
  std::uint64_t number;   // the expected number; for self_address, the entry it leads to
  value_kind shown;       // how the value is printed
};

// Offset and width of a record member, from the struct that hosts see.
#define MCN_FIELD(record, member) offsetof(::record, member), sizeof(::record::member)

namespace rows {
using k = field_kind;
using f = text_form;
using v = value_kind;
constexpr auto B = record_id::image_information;
constexpr auto V = record_id::version_record;
constexpr auto M = record_id::module_record;
constexpr std::uint64_t TO_MODULE_ENTRY = offsetof(::image_information, module_entry);

inline constexpr field_row table[] = {
    {B, "marker", MCN_FIELD(image_information, marker), k::in_place_text, f::exact,
     MCN_IMAGE_MARKER, 0, v::text},
    {B,
     "magic",
     MCN_FIELD(image_information, magic),
     k::number,
     f::any,
     {},
     MCN_IMAGE_MAGIC,
     v::hex},
    {B,
     "count",
     MCN_FIELD(image_information, count),
     k::number,
     f::any,
     {},
     MCN_IMAGE_COUNT,
     v::decimal},
    {B,
     "release_text",
     MCN_FIELD(image_information, release_text),
     k::in_place_text,
     f::release_text,
     {},
     0,
     v::text},
    {B,
     "release_id",
     MCN_FIELD(image_information, release_id),
     k::in_place_text,
     f::release_id_short,
     {},
     0,
     v::text},
    {B,
     "build_date",
     MCN_FIELD(image_information, build_date),
     k::in_place_text,
     f::build_date,
     {},
     0,
     v::text},
    {B, "zero_46", MCN_FIELD(image_information, zero_46), k::zero, f::any, {}, 0, v::bytes},
    {B,
     "self_entry",
     MCN_FIELD(image_information, self_entry),
     k::self_address,
     f::any,
     {},
     TO_MODULE_ENTRY,
     v::address},
    {B,
     "legal_notice",
     MCN_FIELD(image_information, legal_notice),
     k::text_address,
     f::legal_notice,
     {},
     0,
     v::text},
    {B, "field_68", MCN_FIELD(image_information, field_68), k::in_place_text, f::exact,
     MCN_IMAGE_FIELD_68, 0, v::text},
    {B,
     "module_record",
     MCN_FIELD(image_information, module_entry),
     k::record_address,
     f::any,
     {},
     0,
     v::address},
    {B, "zero_78", MCN_FIELD(image_information, zero_78), k::zero, f::any, {}, 0, v::bytes},

    {V,
     "release_id",
     MCN_FIELD(version_record, release_id),
     k::text_address,
     f::release_id,
     {},
     0,
     v::text},
    {V,
     "build_stream",
     MCN_FIELD(version_record, build_stream),
     k::text_address,
     f::build_stream,
     {},
     0,
     v::text},
    {V, "empty_10", MCN_FIELD(version_record, empty_10), k::text_address, f::exact, "", 0, v::text},
    {V,
     "build_time",
     MCN_FIELD(version_record, build_time),
     k::time_count,
     f::any,
     {},
     0,
     v::decimal},
    {V, "vxsforce", MCN_FIELD(version_record, vxsforce), k::text_address, f::exact,
     MCN_VERSION_VXSFORCE, 0, v::text},
    {V,
     "build_code",
     MCN_FIELD(version_record, build_code),
     k::text_address,
     f::build_code,
     {},
     0,
     v::text},
    {V, "biltins", MCN_FIELD(version_record, biltins), k::text_address, f::exact,
     MCN_VERSION_BILTINS, 0, v::text},
    {V,
     "build_code_long",
     MCN_FIELD(version_record, build_code_long),
     k::text_address,
     f::build_code_long,
     {},
     0,
     v::text},
    {V, "empty_40", MCN_FIELD(version_record, empty_40), k::text_address, f::exact, "", 0, v::text},
    {V, "version", MCN_FIELD(version_record, version_word), k::text_address, f::exact,
     MCN_VERSION_WORD, 0, v::text},
    {V, "separator", MCN_FIELD(version_record, separator), k::text_address, f::exact,
     MCN_VERSION_SEPARATOR, 0, v::text},
    {V, "empty_58", MCN_FIELD(version_record, empty_58), k::text_address, f::exact, "", 0, v::text},
    {V, "hotfix", MCN_FIELD(version_record, hotfix), k::text_address, f::hotfix, {}, 0, v::text},
    {V, "empty_68", MCN_FIELD(version_record, empty_68), k::text_address, f::exact, "", 0, v::text},
    {V,
     "description",
     MCN_FIELD(version_record, description),
     k::text_address,
     f::description,
     {},
     0,
     v::text},
    {V,
     "platform_code",
     MCN_FIELD(version_record, platform_code),
     k::text_address,
     f::platform_code,
     {},
     0,
     v::text},
    {V,
     "build_time_text",
     MCN_FIELD(version_record, build_time_text),
     k::text_address,
     f::build_time_text,
     {},
     0,
     v::text},
    {V, "zero_88", MCN_FIELD(version_record, zero_88), k::zero, f::any, {}, 0, v::bytes},

    {M,
     "u16_00",
     MCN_FIELD(module_record, u16_00),
     k::number,
     f::any,
     {},
     MCN_MODULE_U16_00,
     v::hex},
    {M,
     "u16_02",
     MCN_FIELD(module_record, u16_02),
     k::number,
     f::any,
     {},
     MCN_MODULE_U16_02,
     v::hex},
    {M,
     "u32_04",
     MCN_FIELD(module_record, u32_04),
     k::number,
     f::any,
     {},
     MCN_MODULE_U32_04,
     v::hex},
    {M,
     "u32_08",
     MCN_FIELD(module_record, u32_08),
     k::number,
     f::any,
     {},
     MCN_MODULE_U32_08,
     v::hex},
    {M, "name", MCN_FIELD(module_record, name), k::in_place_text, f::exact, MCN_MODULE_NAME, 0,
     v::text},
    {M,
     "module_version",
     MCN_FIELD(module_record, module_version),
     k::code_address,
     f::any,
     {},
     0,
     v::address},
    {M,
     "u32_20",
     MCN_FIELD(module_record, u32_20),
     k::number,
     f::any,
     {},
     MCN_MODULE_U32_20,
     v::hex},
    {M,
     "u32_24",
     MCN_FIELD(module_record, u32_24),
     k::number,
     f::any,
     {},
     MCN_MODULE_U32_24,
     v::hex},
    {M,
     "u32_28",
     MCN_FIELD(module_record, u32_28),
     k::number,
     f::any,
     {},
     MCN_MODULE_U32_28,
     v::hex},
    {M,
     "u32_2c",
     MCN_FIELD(module_record, u32_2c),
     k::number,
     f::any,
     {},
     MCN_MODULE_U32_2C,
     v::hex},
};
}  // namespace rows

#undef MCN_FIELD

using rows::table;

// Every row lies inside its record, addresses are 8 bytes and numbers at most 8.
consteval bool rows_fit_their_records() {
  for (const field_row& r : table) {
    const std::size_t size = r.record == record_id::image_information ? MCN_IMAGE_INFORMATION_SIZE
                             : r.record == record_id::version_record  ? MCN_VERSION_RECORD_SIZE
                                                                      : MCN_MODULE_RECORD_SIZE;
    if (r.offset + r.width > size) return false;
    const bool address = r.kind == field_kind::self_address ||
                         r.kind == field_kind::record_address ||
                         r.kind == field_kind::text_address || r.kind == field_kind::code_address;
    if (address && r.width != 8) return false;
    if ((r.kind == field_kind::number || r.kind == field_kind::time_count) && r.width > 8)
      return false;
  }
  return true;
}
static_assert(rows_fit_their_records(), "a field row runs past its record or has a bad width");

}  // namespace mcn::tools::info
