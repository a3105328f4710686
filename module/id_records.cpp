// The identification records: constant data, complete at build time.
//
// Nothing here runs at load; the loader's base relocations fill in the 64-bit addresses
// and that is all. Texts of fixed fields are padded with NULs, the free-standing texts
// are NUL-terminated arrays in read-only data.
#include "module/id_records.hpp"

#include <string_view>

#include "mcn/build_config.hpp"

namespace mcn::module {
namespace detail {
void text_does_not_fit_its_field();  // never defined: reaching it stops constant evaluation
}  // namespace detail
namespace {

namespace cfg = mcn::build_config;

// A fixed-width field holding `text` and NULs after it; the text must leave room for one NUL.
template <std::size_t N>
consteval std::array<char, N> field(std::string_view text) {
  if (text.size() >= N) detail::text_does_not_fit_its_field();
  std::array<char, N> out{};
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
  return out;
}

// "KEY=" followed by blanks up to 65 characters: the value area a host may patch.
template <std::size_t N>
consteval std::array<char, 66> keyed_blank_text(const char (&key)[N]) {
  std::array<char, 66> out{};
  for (std::size_t i = 0; i < 65; ++i) out[i] = i < N - 1 ? key[i] : ' ';
  return out;
}

constexpr char empty_text[] = "";
constexpr char vxsforce_text[] = "vxsforce";
constexpr char biltins_text[] = "biltins";
constexpr char version_text[] = "version";
constexpr char separator_text[] = "::";
constexpr auto hotfix_text = keyed_blank_text("QEL_VERSION_HOTFIX_NUMBER=");
constexpr auto description_text = keyed_blank_text("VERCON_IMAGE_DESCRIPTION=");
constexpr auto module_version_text = field<5>(cfg::module_version_text);

static_assert(std::string_view(cfg::release_id).size() == 18);
static_assert(std::string_view(cfg::build_time_text).size() == 28);
static_assert(std::string_view(cfg::build_date_text).size() == 11);
static_assert(std::string_view(hotfix_text.data()).size() == 65);
static_assert(std::string_view(description_text.data()).size() == 65);

}  // namespace

const char* module_version() noexcept { return module_version_text.data(); }

constexpr layout::module_record module_record{
    .u16_00 = 0,
    .u16_02 = 0xFFFF,
    .u32_04 = 0x400,
    .u32_08 = 0x400,
    .name = field<12>("qodx4471"),
    .module_version = &module_version,
    .u32_20 = 1,
    .u32_24 = 0x25D3,
    .u32_28 = 0x9586BF,
    .u32_2c = 0xF,
};

constexpr layout::identification identification{
    .block =
        {
            .marker = field<24>("QEL_Image_Information="),
            .magic = 0xB0BDEBED,
            .count = 8,
            .release_text = field<6>(cfg::release_text),
            .release_id = field<20>(cfg::release_id_short),
            .build_date = field<12>(cfg::build_date_text),
            .zero_46 = {},
            .self_entry = &identification.block.module_entry,
            .legal_notice = cfg::legal_notice,
            .field_68 = field<8>("001"),
            .module_entry = &module_record,
            .zero_78 = 0,
        },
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
