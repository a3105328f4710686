// SPDX-License-Identifier: MIT
// Host tests of the built module: load it with the platform loader, handshake, and read
// every identification field byte for byte. The same table of expected bytes serves the
// Linux shared object and the Windows DLL under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "mcn/build_config.hpp"
#include "tools/loaded_library.hpp"

namespace {

namespace cfg = mcn::build_config;

using mcn_main_fn = const unsigned char* (*)(void*, std::uint64_t);
using vxvercn1_fn = std::uint64_t (*)(void*);
using version_fn = const char* (*)();

// The layout as this test expects it, written apart from the public header on purpose: the
// bytes of the built module are checked against these numbers, not against the header.
constexpr std::size_t VERSION_RECORD_BYTES = 208;
constexpr std::size_t VERSION_RECORD_AT = 0x80;  // right after the image information block

std::uint32_t u32_at(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint64_t u64_at(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
const unsigned char* ptr_at(const unsigned char* p) {
  return reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(u64_at(p)));
}
const char* text_at(const unsigned char* p) { return reinterpret_cast<const char*>(ptr_at(p)); }

// A fixed-width field: the text, then NULs up to the width.
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, '\0');
  return out;
}
std::string keyed_blanks(std::string_view key) {
  std::string out(key);
  out.resize(65, ' ');
  return out;
}

struct field_case {
  std::size_t offset;
  std::string bytes;  // exact content of the field
  const char* why;
};

// Image information block fields that hold data in place (addresses are checked apart).
std::vector<field_case> block_fields() {
  std::string magic_and_count("\xED\xEB\xBD\xB0\x08\0\0\0", 8);
  return {
      {0x00, padded("QEL_Image_Information=", 24), "marker, NUL and one zero byte"},
      {0x18, magic_and_count, "0xB0BDEBED then 8, little-endian"},
      {0x20, padded(cfg::release_text, 6), "short release text, NUL, zero"},
      {0x26, padded(cfg::release_id_short, 20), "two-digit-year release identifier, zero-filled"},
      {0x3A, padded(cfg::build_date_text, 12), "build date text and NUL"},
      {0x46, std::string(18, '\0'), "zero field"},
      {0x68, padded("001", 8), "\"001\", NUL and four zeros"},
      {0x78, std::string(8, '\0'), "zero field"},
  };
}

struct text_entry {
  std::size_t offset;
  std::string text;
  const char* why;
};

// Every address entry of the version record and the text it leads to.
std::vector<text_entry> version_texts() {
  return {
      {0x00, cfg::release_id, "four-digit-year release identifier"},
      {0x08, cfg::build_stream, "build stream"},
      {0x10, "", "empty text"},
      {0x20, "vxsforce", ""},
      {0x28, cfg::build_code, "first build code"},
      {0x30, "biltins", ""},
      {0x38, cfg::build_code_long, "second build code"},
      {0x40, "", "empty text"},
      {0x48, "version", ""},
      {0x50, "::", ""},
      {0x58, "", "empty text"},
      {0x60, keyed_blanks("QEL_VERSION_HOTFIX_NUMBER="), "hot-fix key and 39 blanks"},
      {0x68, "", "empty text"},
      {0x70, keyed_blanks("VERCON_IMAGE_DESCRIPTION="), "description key and 40 blanks"},
      {0x78, cfg::platform_code, "platform code"},
      {0x80, cfg::build_time_text, "build time text"},
  };
}

class ModuleRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library = new mcn::tools::loaded_library(MCN_MODULE_FILE);
    ASSERT_TRUE(library->ok()) << library->error();
    mcn_main = reinterpret_cast<mcn_main_fn>(library->symbol("mcn_main"));
    vxvercn1 = reinterpret_cast<vxvercn1_fn>(library->symbol("vxvercn1"));
    ASSERT_NE(mcn_main, nullptr);
    ASSERT_NE(vxvercn1, nullptr);
    static unsigned char context[64] = {};
    block = mcn_main(context, 0);
  }
  static void TearDownTestSuite() {
    delete library;
    library = nullptr;
  }

  static std::string version_copy() {
    unsigned char buffer[VERSION_RECORD_BYTES];
    EXPECT_EQ(vxvercn1(buffer), 0u);
    return std::string(reinterpret_cast<const char*>(buffer), sizeof buffer);
  }

  static inline mcn::tools::loaded_library* library = nullptr;
  static inline mcn_main_fn mcn_main = nullptr;
  static inline vxvercn1_fn vxvercn1 = nullptr;
  static inline const unsigned char* block = nullptr;
};

TEST_F(ModuleRecords, ExportsByOrdinalAreTheNamedOnes) {
  if (library->ordinal(1) == nullptr) GTEST_SKIP() << "the platform loader has no ordinals";
  EXPECT_EQ(library->ordinal(1), reinterpret_cast<void*>(mcn_main));
  EXPECT_EQ(library->ordinal(2), reinterpret_cast<void*>(vxvercn1));
}

TEST_F(ModuleRecords, HandshakeReturnsTheSameBlockAndWritesNoHostMemory) {
  unsigned char context[64];
  std::memset(context, 0xA5, sizeof context);
  const struct {
    void* context;
    std::uint64_t value;
  } calls[] = {{context, 0}, {context, ~0ull}, {nullptr, 42}, {context + 8, 1}};
  for (const auto& c : calls) EXPECT_EQ(mcn_main(c.context, c.value), block);
  for (unsigned char b : context) ASSERT_EQ(b, 0xA5);
}

TEST_F(ModuleRecords, ImageInformationFieldsHoldTheirBytes) {
  for (const auto& f : block_fields()) {
    SCOPED_TRACE(f.why);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + f.offset), f.bytes.size()), f.bytes)
        << "at +0x" << std::hex << f.offset;
  }
}

TEST_F(ModuleRecords, ImageInformationAddressesLeadWhereTheyShould) {
  EXPECT_EQ(ptr_at(block + 0x58), block + 0x70) << "+0x58 leads to the block's own +0x70 entry";
  const char* legal = text_at(block + 0x60);
  ASSERT_NE(legal, nullptr);
  EXPECT_EQ(std::string(legal), cfg::legal_notice);
  EXPECT_EQ(legal[0], ' ') << "the legal notice begins with a blank";
  EXPECT_EQ(std::string_view(legal).find('\n'), std::string_view::npos);
}

TEST_F(ModuleRecords, ModuleRecordFieldsAndVersionAccessor) {
  const unsigned char* rec = ptr_at(block + 0x70);
  ASSERT_NE(rec, nullptr);
  const std::string head("\0\0\xFF\xFF\0\x04\0\0\0\x04\0\0", 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 12), head);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 0x0C), 12), padded("qodx4471", 12));
  EXPECT_EQ(u32_at(rec + 0x20), 1u);
  EXPECT_EQ(u32_at(rec + 0x24), 0x25D3u);
  EXPECT_EQ(u32_at(rec + 0x28), 0x9586BFu);
  EXPECT_EQ(u32_at(rec + 0x2C), 0xFu);
  auto accessor = reinterpret_cast<version_fn>(const_cast<unsigned char*>(ptr_at(rec + 0x18)));
  ASSERT_NE(accessor, nullptr);
  const char* first = accessor();
  EXPECT_EQ(accessor(), first) << "the same address on every call";
  EXPECT_EQ(std::string(first), cfg::module_version_text);
}

TEST_F(ModuleRecords, VersionRecordFollowsTheBlockAndVxvercn1CopiesIt) {
  const std::string copy = version_copy();
  EXPECT_EQ(copy, std::string(reinterpret_cast<const char*>(block + VERSION_RECORD_AT),
                              VERSION_RECORD_BYTES))
      << "the copy equals the record that follows the block at +0x80";
  EXPECT_EQ(version_copy(), copy) << "a second call gives the same bytes";
}

TEST_F(ModuleRecords, Vxvercn1WritesExactly208BytesAnywhere) {
  // An odd start address as well: the copy must not assume alignment.
  for (std::size_t start : {0u, 1u, 7u}) {
    unsigned char buffer[240];
    std::memset(buffer, 0x5C, sizeof buffer);
    EXPECT_EQ(vxvercn1(buffer + start), 0u);
    for (std::size_t i = 0; i < start; ++i) EXPECT_EQ(buffer[i], 0x5C);
    EXPECT_EQ(std::memcmp(buffer + start, block + VERSION_RECORD_AT, VERSION_RECORD_BYTES), 0);
    for (std::size_t i = start + VERSION_RECORD_BYTES; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], 0x5C) << "byte " << i - start << " was written";
  }
}

TEST_F(ModuleRecords, VersionRecordTextsAndZeros) {
  const std::string copy = version_copy();
  const auto* rec = reinterpret_cast<const unsigned char*>(copy.data());
  for (const auto& e : version_texts()) {
    SCOPED_TRACE(e.why);
    const char* text = text_at(rec + e.offset);
    ASSERT_NE(text, nullptr) << "+0x" << std::hex << e.offset << " is null";
    EXPECT_EQ(std::string(text), e.text) << "+0x" << std::hex << e.offset;
  }
  EXPECT_EQ(u64_at(rec + 0x18), std::uint64_t{cfg::build_time}) << "high 32 bits zero";
  EXPECT_EQ(copy.substr(0x88), std::string(72, '\0'));
}

TEST_F(ModuleRecords, BuildTimeCountAndTextNameTheSameInstant) {
  const std::string copy = version_copy();
  const auto* rec = reinterpret_cast<const unsigned char*>(copy.data());
  const std::uint64_t count = u64_at(rec + 0x18);
  ASSERT_EQ(count >> 32, 0u);
  const std::string text = text_at(rec + 0x80);
  ASSERT_EQ(text.size(), 28u);
  // The text is local time; the UTC time it names is the count. Its zone abbreviation is
  // not a number, so compare the calendar fields against the count shifted by the offset
  // that makes them agree, which must be a whole number of quarter hours within a day.
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::tm local{};
  int month = -1;
  for (int m = 0; m < 12; ++m)
    if (text.compare(4, 3, months[m]) == 0) month = m;
  ASSERT_GE(month, 0) << text;
  local.tm_mon = month;
  local.tm_mday = std::stoi(text.substr(8, 2));
  local.tm_hour = std::stoi(text.substr(11, 2));
  local.tm_min = std::stoi(text.substr(14, 2));
  local.tm_sec = std::stoi(text.substr(17, 2));
  local.tm_year = std::stoi(text.substr(24, 4)) - 1900;
  // Days from the civil date (proleptic Gregorian), independent of the C library's zone.
  const int y = local.tm_year + 1900 - (month < 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 10) % 12;  // March-based month, month is 0-based
  const int doy = (153 * mp + 2) / 5 + local.tm_mday - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days_since_epoch = era * 146097LL + doe - 719468;
  const long long local_seconds =
      days_since_epoch * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const long long offset = local_seconds - static_cast<long long>(count);
  EXPECT_EQ(offset % 900, 0) << text << " vs " << count;
  EXPECT_LE(offset < 0 ? -offset : offset, 14 * 3600) << text << " vs " << count;
  EXPECT_EQ(text.substr(0, 3), days[((days_since_epoch % 7) + 11) % 7]) << "weekday of " << text;
  for (char c : text.substr(20, 3)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << "zone of " << text;
  EXPECT_EQ(std::string(cfg::build_time_text), text);
}

}  // namespace
