// Layouts of the identification records that hosts read: exact offsets, little-endian,
// 64-bit absolute addresses into the loaded module.
//
// The records are constant data. They are standard-layout aggregates so that every
// offset below is checked at compile time; the module and the tools share the layouts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mcn::module::layout {

using version_accessor = const char* (*)() noexcept;

struct module_record {
  std::uint16_t u16_00;             // 0
  std::uint16_t u16_02;             // 0xFFFF
  std::uint32_t u32_04;             // 0x400
  std::uint32_t u32_08;             // 0x400
  std::array<char, 12> name;        // "qodx4471", NUL-filled
  version_accessor module_version;  // returns the module version text
  std::uint32_t u32_20;             // 1
  std::uint32_t u32_24;             // 0x25D3
  std::uint32_t u32_28;             // 0x9586BF
  std::uint32_t u32_2c;             // 0xF
};

struct image_information {
  std::array<char, 24> marker;       // "QEL_Image_Information=", NUL, zero
  std::uint32_t magic;               // 0xB0BDEBED
  std::uint32_t count;               // 8
  std::array<char, 6> release_text;  // "d.dd", NUL, zero
  std::array<char, 20> release_id;   // two-digit-year form, zero-filled
  std::array<char, 12> build_date;   // "Mmm dd yyyy", NUL
  std::array<char, 18> zero_46;
  const module_record* const* self_entry;  // address of this block's own +0x70 entry
  const char* legal_notice;
  std::array<char, 8> field_68;  // "001", NUL, zeros
  const module_record* module_entry;
  std::uint64_t zero_78;
};

struct version_record {
  const char* release_id;  // four-digit-year form
  const char* build_stream;
  const char* empty_10;
  std::uint64_t build_time;  // seconds since 1970 UTC in the low 32 bits
  const char* vxsforce;
  const char* build_code;
  const char* biltins;
  const char* build_code_long;
  const char* empty_40;
  const char* version_word;
  const char* separator;
  const char* empty_58;
  const char* hotfix;
  const char* empty_68;
  const char* description;
  const char* platform_code;
  const char* build_time_text;
  std::array<std::uint8_t, 72> zero_88;
};

// The version record follows the image information block directly; one aggregate
// holding both makes that placement a property of the type.
struct identification {
  image_information block;
  version_record version;
};

inline constexpr std::size_t IMAGE_INFORMATION_SIZE = 0x80;
inline constexpr std::size_t VERSION_RECORD_SIZE = 208;
inline constexpr std::size_t MODULE_RECORD_SIZE = 48;

static_assert(sizeof(module_record) == MODULE_RECORD_SIZE);
static_assert(offsetof(module_record, name) == 0x0C);
static_assert(offsetof(module_record, module_version) == 0x18);
static_assert(offsetof(module_record, u32_2c) == 0x2C);

static_assert(sizeof(image_information) == IMAGE_INFORMATION_SIZE);
static_assert(offsetof(image_information, magic) == 0x18);
static_assert(offsetof(image_information, count) == 0x1C);
static_assert(offsetof(image_information, release_text) == 0x20);
static_assert(offsetof(image_information, release_id) == 0x26);
static_assert(offsetof(image_information, build_date) == 0x3A);
static_assert(offsetof(image_information, zero_46) == 0x46);
static_assert(offsetof(image_information, self_entry) == 0x58);
static_assert(offsetof(image_information, legal_notice) == 0x60);
static_assert(offsetof(image_information, field_68) == 0x68);
static_assert(offsetof(image_information, module_entry) == 0x70);
static_assert(offsetof(image_information, zero_78) == 0x78);

static_assert(sizeof(version_record) == VERSION_RECORD_SIZE);
static_assert(offsetof(version_record, build_time) == 0x18);
static_assert(offsetof(version_record, hotfix) == 0x60);
static_assert(offsetof(version_record, description) == 0x70);
static_assert(offsetof(version_record, platform_code) == 0x78);
static_assert(offsetof(version_record, build_time_text) == 0x80);
static_assert(offsetof(version_record, zero_88) == 0x88);

static_assert(offsetof(identification, version) == IMAGE_INFORMATION_SIZE);

}  // namespace mcn::module::layout

namespace mcn::module {

// The module's own records, fixed at build time and never written.
extern const layout::identification identification;
extern const layout::module_record module_record;
const char* module_version() noexcept;

}  // namespace mcn::module
