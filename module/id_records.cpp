// SPDX-License-Identifier: MIT
// The identification records: constant data, complete at build time.
//
// Nothing here runs at load; the loader's base relocations fill in the 64-bit addresses
// and that is all. Texts of fixed fields are padded with NULs, the free-standing texts
// are NUL-terminated arrays in read-only data.
#include "module/id_records.hpp"

#include <array>
#include <span>
#include <string_view>

#include "mcn/build_config.hpp"
#include "module/id_forms.hpp"

namespace mcn::module {
namespace detail {
void text_does_not_fit_its_field();  // never defined: reaching it stops constant evaluation
}  // namespace detail
namespace {

namespace cfg = mcn::build_config;

// Writes `text` into a fixed-width field that starts out zero; it must leave room for a NUL.
consteval void put_text(std::span<char> field, std::string_view text) {
  if (text.size() >= field.size()) detail::text_does_not_fit_its_field();
  for (std::size_t i = 0; i < text.size(); ++i) field[i] = text[i];
}

// "KEY=" followed by blanks: the value area a host may patch.
template <std::size_t N>
consteval std::array<char, MCN_VERSION_KEYED_TEXT_LENGTH + 1> keyed_blank_text(
    const char (&key)[N]) {
  std::array<char, MCN_VERSION_KEYED_TEXT_LENGTH + 1> out{};
  for (std::size_t i = 0; i < MCN_VERSION_KEYED_TEXT_LENGTH; ++i) out[i] = i < N - 1 ? key[i] : ' ';
  return out;
}

constexpr char empty_text[] = "";
constexpr char vxsforce_text[] = MCN_VERSION_VXSFORCE;
constexpr char biltins_text[] = MCN_VERSION_BILTINS;
constexpr char version_text[] = MCN_VERSION_WORD;
constexpr char separator_text[] = MCN_VERSION_SEPARATOR;
constexpr auto hotfix_text = keyed_blank_text(MCN_VERSION_HOTFIX_KEY);
constexpr auto description_text = keyed_blank_text(MCN_VERSION_DESCRIPTION_KEY);

consteval std::array<char, 5> make_module_version_text() {
  std::array<char, 5> out{};  // "d.dd" and NUL
  put_text(out, cfg::module_version_text);
  return out;
}
constexpr auto module_version_text = make_module_version_text();

// The build fields hold their forms, so a bad field stops the build (cross builds too, which
// cannot run target code). Instantiated with a field's first fault: when it is not none,
// the compiler names the fault as holds_its_form's argument, and the assertion that asked
// names the field's build variable.
namespace forms = mcn::module::forms;
using forms::fault_of;
using forms::text_form;
template <forms::fault Fault>
struct holds_its_form {
  static_assert(Fault == forms::fault::none,
                "a build field breaks its form (module/id_forms.hpp): the fault is the argument "
                "of holds_its_form in the instantiation above");
  static constexpr bool value = Fault == forms::fault::none;
};
static_assert(holds_its_form<fault_of(text_form::release_text, cfg::release_text)>::value,
              "MCN_RELEASE_TEXT breaks its form");
static_assert(std::string_view(cfg::release_text) == QODX4471_VERSION_STRING,
              "MCN_RELEASE_TEXT must be the project version, which the headers and the package "
              "carry");
static_assert(holds_its_form<fault_of(text_form::release_text, cfg::module_version_text)>::value,
              "MCN_MODULE_VERSION_TEXT breaks its form");
static_assert(holds_its_form<fault_of(text_form::release_id, cfg::release_id)>::value,
              "MCN_RELEASE_ID breaks its form");
static_assert(holds_its_form<fault_of(text_form::release_id_short, cfg::release_id_short)>::value,
              "MCN_RELEASE_ID_SHORT breaks its form");
static_assert(forms::same_release(cfg::release_id_short, cfg::release_id),
              "MCN_RELEASE_ID_SHORT and MCN_RELEASE_ID do not name the same release: they must "
              "differ only in the year's first two digits");
static_assert(holds_its_form<fault_of(text_form::build_stream, cfg::build_stream)>::value,
              "MCN_BUILD_STREAM breaks its form");
static_assert(holds_its_form<fault_of(text_form::build_code, cfg::build_code)>::value,
              "MCN_BUILD_CODE breaks its form");
static_assert(holds_its_form<fault_of(text_form::build_code_long, cfg::build_code_long)>::value,
              "MCN_BUILD_CODE_LONG breaks its form");
static_assert(holds_its_form<fault_of(text_form::platform_code, cfg::platform_code)>::value,
              "MCN_PLATFORM_CODE breaks its form");
static_assert(holds_its_form<fault_of(text_form::legal_notice, cfg::legal_notice)>::value,
              "MCN_LEGAL_NOTICE breaks its form");
static_assert(holds_its_form<fault_of(text_form::build_date, cfg::build_date_text)>::value,
              "the build date's text breaks its form");
static_assert(holds_its_form<fault_of(text_form::build_time_text, cfg::build_time_text)>::value,
              "the build time's text breaks its form: the local time zone (TZ) needs a "
              "three-letter abbreviation");

// The block points at its own +0x70 entry and at the module record.
consteval ::image_information make_block() {
  ::image_information b{};
  put_text(b.marker, MCN_IMAGE_MARKER);
  b.magic = MCN_IMAGE_MAGIC;
  b.count = MCN_IMAGE_COUNT;
  put_text(b.release_text, cfg::release_text);
  put_text(b.release_id, cfg::release_id_short);
  put_text(b.build_date, cfg::build_date_text);
  b.self_entry = &identification.block.module_entry;
  b.legal_notice = cfg::legal_notice;
  put_text(b.field_68, MCN_IMAGE_FIELD_68);
  b.module_entry = &module_record;
  return b;
}

}  // namespace

const char* module_version() noexcept { return module_version_text.data(); }

constexpr ::module_record module_record{
    .u16_00 = MCN_MODULE_U16_00,
    .u16_02 = MCN_MODULE_U16_02,
    .u32_04 = MCN_MODULE_U32_04,
    .u32_08 = MCN_MODULE_U32_08,
    .name = MCN_MODULE_NAME,
    .module_version = &module_version,
    .u32_20 = MCN_MODULE_U32_20,
    .u32_24 = MCN_MODULE_U32_24,
    .u32_28 = MCN_MODULE_U32_28,
    .u32_2c = MCN_MODULE_U32_2C,
};

constexpr layout::identification identification{
    .block = make_block(),
    .version =
        {
            .release_id = cfg::release_id,
            .build_stream = cfg::build_stream,
            .empty_10 = empty_text,
            .build_time = cfg::build_time,
            .vxsforce = vxsforce_text,
            .build_code = cfg::build_code,
            .biltins = biltins_text,
            .build_code_long = cfg::build_code_long,
            .empty_40 = empty_text,
            .version_word = version_text,
            .separator = separator_text,
            .empty_58 = empty_text,
            .hotfix = hotfix_text.data(),
            .empty_68 = empty_text,
            .description = description_text.data(),
            .platform_code = cfg::platform_code,
            .build_time_text = cfg::build_time_text,
            .zero_88 = {},
        },
};

}  // namespace mcn::module
