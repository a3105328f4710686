// SPDX-License-Identifier: MIT
// mcn info on the built module, on a library whose records break the layout, and on files
// that are no module at all: each bad file gives a clear error, never a crash. The static
// decode runs nothing of the file; --load runs it and must agree field by field.
#include "tools/info.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "mcn/build_config.hpp"
#include "support/random.hpp"
#include "tools/file_input.hpp"
#include "tools/loaded_library.hpp"
#include "tools/module_image.hpp"

namespace {

namespace cfg = mcn::build_config;
namespace info = mcn::tools::info;
namespace image = mcn::tools::image;

const info::field* find(const info::report& r, info::record_id record, std::string_view key) {
  for (const auto& f : r.fields)
    if (f.record == record && f.key == key) return &f;
  return nullptr;
}

std::string text_of(const info::report& r, info::record_id record, std::string_view key) {
  const info::field* f = find(r, record, key);
  return f != nullptr && f->present ? f->text : "<missing>";
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(Info, DecodesTheBuiltModule) {
  info::report r;
  std::string error;
  ASSERT_TRUE(info::inspect(MCN_MODULE_FILE, r, error)) << error;
  for (const auto& v : r.violations) ADD_FAILURE() << v;
  const struct {
    info::record_id record;
    const char* key;
    std::string want;
  } texts[] = {
      {info::record_id::image_information, "marker", "QEL_Image_Information="},
      {info::record_id::image_information, "release_text", cfg::release_text},
      {info::record_id::image_information, "release_id", cfg::release_id_short},
      {info::record_id::image_information, "build_date", cfg::build_date_text},
      {info::record_id::image_information, "legal_notice", cfg::legal_notice},
      {info::record_id::image_information, "field_68", "001"},
      {info::record_id::version_record, "release_id", cfg::release_id},
      {info::record_id::version_record, "build_stream", cfg::build_stream},
      {info::record_id::version_record, "build_code", cfg::build_code},
      {info::record_id::version_record, "build_code_long", cfg::build_code_long},
      {info::record_id::version_record, "platform_code", cfg::platform_code},
      {info::record_id::version_record, "build_time_text", cfg::build_time_text},
      {info::record_id::version_record, "empty_58", ""},
      {info::record_id::module_record, "name", "qodx4471"},
  };
  for (const auto& t : texts)
    EXPECT_EQ(text_of(r, t.record, t.key), t.want) << info::record_name(t.record) << " " << t.key;
  EXPECT_EQ(r.decoding, "static");
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer instruments mcn_main itself, so its code loses the plain store-and-return
  // shape the decoder reads; the block is then found through its self-reference.
  EXPECT_EQ(r.block_found_by, "self_reference");
#else
  EXPECT_EQ(r.block_found_by, "mcn_main_code");
#endif
  const info::field* accessor = find(r, info::record_id::module_version, "returns");
  ASSERT_NE(accessor, nullptr);
  EXPECT_FALSE(accessor->present);
  EXPECT_EQ(accessor->note, "not called (static decoding)");
  const info::field* time = find(r, info::record_id::version_record, "build_time");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->number, std::uint64_t{cfg::build_time});

  const std::string table = info::format_table(r);
  EXPECT_NE(table.find("Layout: every field has its form"), std::string::npos) << table;
  const std::string json = info::format_json(r);
  EXPECT_NE(json.find("\"violations\": []"), std::string::npos) << json;
  EXPECT_NE(json.find("\"magic\": 2965236717"), std::string::npos) << json;
}

// The other platform's module decodes here too (when the build has it): the Linux tool
// reads the DLL, the Windows tool the shared object, with every field the build gave it.
TEST(Info, DecodesTheOtherPlatformsModule) {
  const std::string other = MCN_OTHER_MODULE_FILE;
  if (other.empty()) GTEST_SKIP() << "built without MCN_OTHER_MODULE";
  info::report mine, theirs;
  std::string error;
  ASSERT_TRUE(info::inspect(MCN_MODULE_FILE, mine, error)) << error;
  ASSERT_TRUE(info::inspect(other, theirs, error)) << error;
  for (const auto& v : theirs.violations) ADD_FAILURE() << v;
  EXPECT_NE(theirs.file_kind, mine.file_kind);
  EXPECT_EQ(theirs.block_found_by, "mcn_main_code");
  EXPECT_NE(text_of(theirs, info::record_id::version_record, "platform_code"), cfg::platform_code);
  // The same fields, and the same values where the build configuration sets them.
  ASSERT_EQ(theirs.fields.size(), mine.fields.size());
  for (std::size_t i = 0; i < mine.fields.size(); ++i) {
    EXPECT_EQ(theirs.fields[i].record, mine.fields[i].record);
    EXPECT_EQ(theirs.fields[i].key, mine.fields[i].key);
  }
  for (const char* key : {"release_id", "build_stream", "build_code", "build_code_long", "hotfix"})
    EXPECT_EQ(text_of(theirs, info::record_id::version_record, key),
              text_of(mine, info::record_id::version_record, key))
        << key;
  for (const char* key : {"marker", "release_text", "release_id", "legal_notice"})
    EXPECT_EQ(text_of(theirs, info::record_id::image_information, key),
              text_of(mine, info::record_id::image_information, key))
        << key;
}

// The live view reads the same fields, calls the accessor, and finds no difference.
TEST(Info, LoadAgreesWithTheFile) {
  info::report r;
  std::string error;
  ASSERT_TRUE(info::inspect(MCN_MODULE_FILE, r, error, true)) << error;
  for (const auto& v : r.violations) ADD_FAILURE() << v;
  EXPECT_EQ(r.decoding, "load");
  EXPECT_EQ(text_of(r, info::record_id::module_version, "returns"), cfg::module_version_text);
  EXPECT_EQ(text_of(r, info::record_id::version_record, "build_time_text"), cfg::build_time_text);
}

// --load says what it sees before it runs the module: the built module gives no warning;
// the same module whose mcn_main begins with no-ops in place of its store (it runs just the
// same) is found by the block's self-reference and warned of, then loaded and compared.
TEST(Info, LoadWarnsOfAnUnknownPatternAndRunsIt) {
  std::vector<std::string> warnings;
  const auto warn = [&](const std::string& w) { warnings.push_back(w); };
  info::report r;
  std::string error;
  ASSERT_TRUE(info::inspect(MCN_MODULE_FILE, r, error, true, warn)) << error;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(warnings.empty()) << warnings.front();
#endif

  std::vector<unsigned char> bytes;
  ASSERT_TRUE(mcn::tools::read_module_file(MCN_MODULE_FILE, bytes, error)) << error;
  image::module_image im;
  ASSERT_TRUE(image::decode(bytes, im, error)) << error;
  const std::string_view names[] = {"mcn_main"};
  image::exported found[1];
  ASSERT_TRUE(image::find_exports(im, names, found, error)) << error;
  const image::region* code = im.find(found[0].address, 1);
  ASSERT_NE(code, nullptr);
  const std::size_t entry =
      static_cast<std::size_t>(code->file_offset + found[0].address - code->start);
  // The store is the first or the second instruction; no-ops anywhere break the pattern.
  constexpr std::size_t STORE = 7;  // REX.W 89 ModRM disp32: the handshake keeping its context
  const auto is_store = [&](std::size_t i) {
    return bytes[i] == 0x48 && bytes[i + 1] == 0x89 && (bytes[i + 2] & 0xC7) == 0x05;
  };
  const std::size_t at = is_store(entry) ? entry : entry + STORE;
  if (!is_store(at)) GTEST_SKIP() << "mcn_main holds no store for this test to replace";
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), STORE, 0x90);
  const std::string name = std::string("info_test_nop_main") + MCN_MODULE_SUFFIX;
  write_bytes(name, std::string(bytes.begin(), bytes.end()));
  warnings.clear();
  const bool ok = info::inspect(name, r, error, true, warn);
  std::remove(name.c_str());
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(r.block_found_by, "self_reference");
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // An instrumented module carries the sanitizer's constructors, and --load warns of them.
  std::erase_if(warnings, [](const std::string& w) { return w.find("initialisers") != w.npos; });
#endif
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "mcn_main's code is not the known instruction pattern; it runs all the same");
  EXPECT_EQ(r.decoding, "load");
}

// Two private copies loaded at once are two libraries, also where the second copy comes to
// a name the first was loaded under.
TEST(Info, PrivateCopiesAreTheirOwnLibraries) {
  std::vector<unsigned char> module, fake;
  std::string error;
  ASSERT_TRUE(mcn::tools::read_module_file(MCN_MODULE_FILE, module, error)) << error;
  ASSERT_TRUE(mcn::tools::read_module_file(MCN_FAKE_MODULE_FILE, fake, error)) << error;
  const mcn::tools::loaded_library first(module, "module");
  ASSERT_TRUE(first.ok()) << first.error();
  const mcn::tools::loaded_library second(fake, "fake");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(first.symbol("mcn_main"), second.symbol("mcn_main"));
  EXPECT_NE(first.base(), second.base());
}

// Each field that differs between the file and the loaded module is one violation.
TEST(Info, CompareNamesEachDifference) {
  info::report file;
  std::string error;
  ASSERT_TRUE(info::inspect(MCN_MODULE_FILE, file, error)) << error;
  info::report live = file;
  for (auto& f : live.fields) {
    if (f.record == info::record_id::version_record && f.key == "build_stream")
      f.text = "mathcore/rel48";
    if (f.record == info::record_id::image_information && f.key == "module_entry")
      f.note = "module+0x10";
    if (f.record == info::record_id::module_version) f.text = "4.72";  // only the live view has it
  }
  live.fields.erase(std::find_if(live.fields.begin(), live.fields.end(), [](const info::field& f) {
    return f.record == info::record_id::module_record && f.key == "u32_2c";
  }));
  info::compare(file, live);
  ASSERT_EQ(live.violations.size(), 3u);
  EXPECT_EQ(live.violations[0],
            "image_information +0x70 module_entry: loaded module+0x10, the file holds " +
                find(file, info::record_id::image_information, "module_entry")->note);
  EXPECT_EQ(live.violations[1],
            "version_record +0x08 build_stream: loaded \"mathcore/rel48\", the file holds \"" +
                std::string(cfg::build_stream) + "\"");
  EXPECT_EQ(live.violations[2],
            "module_record +0x2c u32_2c: in the file, but not read from the loaded module");
}

// A loaded module's faults that only running it shows: vxvercn1 writes past the record.
const char* const LIVE_ONLY_FAULTS[] = {"vxvercn1: wrote beyond the 208 bytes of the record"};

TEST(Info, ReportsEachBrokenField) {
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "--load" : "static");
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect(MCN_FAKE_MODULE_FILE, r, error, load)) << error;
    const char* const expected[] = {
        "image_information +0x18 magic: is 0xb0bdebee, expected 0xb0bdebed",
        "image_information +0x20 release_text: is not one digit, a point and two digits",
        "image_information +0x26 release_id: ends in digits that are not a valid date",
        "image_information +0x3a build_date: names no valid date",
        "image_information +0x58 self_entry: does not lead to the block's own +0x70 entry",
        "image_information +0x60 legal_notice: is not one line of text beginning with a blank",
        "do not name the same release",
        "version_record +0x08 build_stream: is not two names joined by a slash",
        "version_record +0x10 empty_10: address is null",
        "version_record +0x60 hotfix: is not \"QEL_VERSION_HOTFIX_NUMBER=\" followed by 39 blanks",
        "version_record +0x78 platform_code: holds characters other than lower-case letters",
        "version_record +0x80 build_time_text: names another instant than build_time",
        "version_record +0x88 zero_88: not zero",
        "module_record +0x0c name: is not \"qodx4471\"",
        "module_record +0x24 u32_24: is 0x25d4, expected 0x25d3",
        "module_record +0x18 module_version: is not code of the module; not called",
    };
    std::string all;
    for (const auto& v : r.violations) all += v + "\n";
    for (const char* e : expected)
      EXPECT_NE(all.find(e), std::string::npos) << e << "\nin:\n" << all;
    for (const char* e : LIVE_ONLY_FAULTS)
      EXPECT_EQ(all.find(e) != std::string::npos, load) << e << "\nin:\n" << all;
    EXPECT_NE(info::format_table(r).find("Layout violations: "), std::string::npos);
  }
}

// Files that are no module: inspect says why, and nothing is loaded or called.
TEST(Info, RejectsFilesThatAreNoModule) {
  const std::string module = read_bytes(MCN_MODULE_PATH);
  ASSERT_GT(module.size(), 4096u);
  mcn::test::splitmix64 gen{4471};
  std::string random(8192, '\0');
  for (char& c : random) c = static_cast<char>(gen.next());
  std::string fake_header = module.substr(0, 64) + random;

  const struct {
    std::string name;
    std::string bytes;
    const char* error_part;
  } files[] = {
      {"info_test_empty" MCN_MODULE_SUFFIX, "", "not a"},
      {"info_test_random" MCN_MODULE_SUFFIX, random, "not a"},
      {"info_test_header_only" MCN_MODULE_SUFFIX, module.substr(0, 200), "truncated"},
      {"info_test_half" MCN_MODULE_SUFFIX, module.substr(0, module.size() / 2), "truncated"},
      {"info_test_short_by_one" MCN_MODULE_SUFFIX, module.substr(0, module.size() - 1),
       "truncated"},
      {"info_test_header_and_noise" MCN_MODULE_SUFFIX, fake_header, ""},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    write_bytes(f.name, f.bytes);
    info::report r;
    std::string error;
    EXPECT_FALSE(info::inspect(f.name, r, error));
    EXPECT_NE(error.find(f.error_part), std::string::npos) << error;
    if (std::string_view(f.error_part) == "truncated") {
      // The loader for the host tests runs the same container check before the platform
      // loader, which would map pages past the end of a file cut short.
      const mcn::tools::loaded_library lib(f.name);
      EXPECT_FALSE(lib.ok());
      EXPECT_NE(lib.error().find("truncated"), std::string::npos) << lib.error();
    }
    std::remove(f.name.c_str());
  }
}

TEST(Info, RejectsLibrariesWithoutTheExportsAndMissingFiles) {
  const struct {
    const char* path;
    const char* error_part;
  } cases[] = {
      {MCN_NO_EXPORTS_FILE, "no mcn_main export"},
      {"no_such_file" MCN_MODULE_SUFFIX, "no_such_file"},
      {".", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    info::report r;
    std::string error;
    EXPECT_FALSE(info::inspect(c.path, r, error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

// A library whose loading runs its code (a constructor or DllMain that writes a file, an
// mcn_main that never returns): mcn info refuses it without running any of it, with or
// without --load. Loading it by hand writes the file, so its absence before means
// something.
TEST(Info, RunsNothingOfTheFile) {
  const char* const marker = "mcn_test_ran_on_load.txt";
  std::remove(marker);
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "--load" : "static");
    info::report r;
    std::string error;
    EXPECT_FALSE(info::inspect(MCN_RUNS_ON_LOAD_FILE, r, error, load));
    EXPECT_NE(error.find("no image information block"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
  {
    const mcn::tools::loaded_library lib(MCN_RUNS_ON_LOAD_FILE);
    ASSERT_TRUE(lib.ok()) << lib.error();
  }
  EXPECT_TRUE(std::filesystem::exists(marker)) << "loading the library did not run its code";
  std::remove(marker);
}

}  // namespace
