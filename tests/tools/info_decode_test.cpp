// SPDX-License-Identifier: MIT
// The static decoder on crafted files of both kinds, on every platform: a clean fixture
// decodes without a violation, and each damaged one is refused (or its field reported)
// with the reason, never a crash or a wrong read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/module_fixture.hpp"
#include "tools/file_input.hpp"
#include "tools/info.hpp"
#include "tools/info_code.hpp"
#include "tools/loaded_library.hpp"
#include "tools/module_image.hpp"

namespace {

namespace info = mcn::tools::info;
using mcn::tests::build_fixture;
using mcn::tests::fixture_kind;
using mcn::tests::module_fixture;

void put(module_fixture& fx, std::size_t at, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    fx.bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint64_t get(const module_fixture& fx, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | fx.bytes[at + i];
  return v;
}

const info::field* find(const info::report& r, info::record_id record, std::string_view key) {
  for (const auto& f : r.fields)
    if (f.record == record && f.key == key) return &f;
  return nullptr;
}

std::string all_violations(const info::report& r) {
  std::string all;
  for (const auto& v : r.violations) all += v + "\n";
  return all;
}

constexpr fixture_kind KINDS[] = {fixture_kind::elf, fixture_kind::elf_gnu_hash, fixture_kind::pe};
const char* name_of(fixture_kind k) {
  switch (k) {
    case fixture_kind::elf:
      return "ELF";
    case fixture_kind::elf_relr:
      return "ELF with RELR";
    case fixture_kind::elf_gnu_hash:
      return "ELF with a GNU hash table";
    case fixture_kind::elf_aarch64:
      return "ELF for AArch64";
    case fixture_kind::pe:
      return "PE";
  }
  return "?";
}

// The end of the ELF fixture's data segment: its p_vaddr plus its p_memsz.
std::uint64_t elf_data_end(const module_fixture& fx) {
  return get(fx, fx.data_region_start, 8) + get(fx, fx.data_region_start + 24, 8);
}

// One more relocation after the ELF fixture's RELA table: R_X86_64_RELATIVE at `at`.
void add_relative(module_fixture& fx, std::uint64_t at) {
  const std::uint64_t size = get(fx, fx.relocation_table_size, 8);
  const std::size_t e = fx.relocation_target + size;
  put(fx, e, at, 8);
  put(fx, e + 8, 8, 8);
  put(fx, e + 16, 0, 8);
  put(fx, fx.relocation_table_size, size + 24, 8);
}

// The ELF fixture's RELA table as the PLT's (DT_JMPREL, DT_PLTRELSZ), its first entry
// aimed at `at`.
void plt_relocation_at(module_fixture& fx, std::uint64_t at) {
  put(fx, fx.relocation_table_size - 24, 23, 8);
  put(fx, fx.relocation_table_size - 8, 2, 8);
  put(fx, fx.relocation_target, at, 8);
}

TEST(InfoDecode, CleanFixturesHaveEveryField) {
  for (const fixture_kind kind : KINDS) {
    SCOPED_TRACE(name_of(kind));
    const module_fixture fx = build_fixture(kind);
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
    EXPECT_EQ(all_violations(r), "");
    EXPECT_EQ(r.block_found_by, "mcn_main_code");
    const info::field* stream = find(r, info::record_id::version_record, "build_stream");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->text, "mathcore/rel47");
    EXPECT_EQ(
        find(r, info::record_id::image_information, "address")->note, "module+0x" + [&] {
          char b[24];
          std::snprintf(b, sizeof b, "%llx",
                        static_cast<unsigned long long>(
                            fx.data_address - (kind == fixture_kind::pe ? 0x1'8000'0000 : 0)));
          return std::string(b);
        }());
  }
}

struct refusal {
  const char* why;
  fixture_kind kind;
  void (*patch)(module_fixture&);
  const char* error_part;
};

const refusal refusals[] = {
    {"relocation outside the image", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0x90'0000, 8); },
     "relocation at module+0x900000 lies outside the image"},
    {"relocation outside the image", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0x80'0000, 4); },
     "base relocation at module+0x800"},
    {"export table with a huge count", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.export_names_count, 0x7FFF'FFFF, 4); },
     "export table of 2 functions and 2147483647 names runs outside its section"},
    {"export name outside the file", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.export_name_address, 0x7FFF'0000, 4); },
     "export name 0 at module+0x7fff0000 is not inside a section"},
    {"symbol name outside the string table", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.export_name_address, 0x7FFF'0000, 4); },
     "symbol 1's name lies outside the string table"},
    {"a forwarded export", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.export_function, get(fx, fx.export_name_address, 4), 4); },
     "mcn_main is forwarded to \"mcn_main\""},
    {"overlapping segments", fixture_kind::elf,
     [](module_fixture& fx) {
       put(fx, fx.data_region_start, get(fx, fx.data_region_start, 8) - 0x20, 8);
     },
     "segment 1 and segment 2 overlap"},
    {"overlapping sections", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.data_region_start, 0x1020, 4); },
     "section 0 (.text) and section 1 (.data) overlap"},
    {"a zero-sized segment", fixture_kind::elf,
     [](module_fixture& fx) {
       put(fx, fx.code_region_size, 0, 8);
       put(fx, fx.code_region_size - 8, 0, 8);
     },
     "segment 1 is empty"},
    {"a zero-sized section", fixture_kind::pe,
     [](module_fixture& fx) {
       put(fx, fx.code_region_size, 0, 4);
       put(fx, fx.code_region_size + 8, 0, 4);
     },
     "section 0 (.text) is empty"},
    {"a hash chain that loops", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.hash_chain, 1, 4); }, "hash chain loops"},
    // Tables that claim more than the file holds: each walk over them is bounded by the
    // file's bytes, and the table is refused before a walk could run long.
    {"a symbol table in a segment's zero-filled tail", fixture_kind::elf_gnu_hash,
     mcn::tests::symbol_table_in_a_huge_tail, "dynamic symbol table at module+0x"},
    {"a GNU hash chain into a segment's zero-filled tail", fixture_kind::elf_gnu_hash,
     mcn::tests::gnu_chain_into_a_huge_tail, "GNU hash chain does not end inside the symbol table"},
    {"a GNU hash table larger than the file", fixture_kind::elf_gnu_hash,
     [](module_fixture& fx) { put(fx, fx.hash_table, 0x4000'0000, 4); },
     "GNU hash table of 1073741824 buckets and a bloom filter of 1 words does not fit in the "
     "file's bytes"},
    {"a SysV hash chain that loops, with nchain 0xffffffff", fixture_kind::elf,
     mcn::tests::sysv_chain_loop_of_full_nchain,
     "hash table of 1 buckets and 4294967295 chain entries does not fit in the file's bytes"},
    {"an export name table larger than the file", fixture_kind::pe,
     mcn::tests::pe_export_names_past_the_file,
     "export table of 2 functions and 268435456 names claims more than the file's bytes hold"},
    {"an export address table larger than the file", fixture_kind::pe,
     mcn::tests::pe_export_functions_past_the_file,
     "export table of 268435456 functions and 2 names claims more than the file's bytes hold"},
    // Relocations write only where the loader may: in a writable segment (ELF), inside a
    // section (PE, whose loader relocates read-only sections too).
    {"RELA into mcn_main's code", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.relocation_target, fx.code_offset, 8); },
     "relocation at module+0x600 writes into segment 1, which is not writable, and the module "
     "declares no text relocations"},
    {"RELA into the ELF header", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0x10, 8); },
     "relocation at module+0x10 writes into segment 0, which is not writable"},
    {"RELR into mcn_main's code", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_target, fx.code_offset, 8); },
     "RELR relocation at module+0x600 writes into segment 1, which is not writable"},
    {"RELR into the ELF header", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0x10, 8); },
     "RELR relocation at module+0x10 writes into segment 0, which is not writable"},
    {"PLT relocation into mcn_main's code", fixture_kind::elf,
     [](module_fixture& fx) { plt_relocation_at(fx, fx.code_offset); },
     "relocation at module+0x600 writes into segment 1, which is not writable"},
    {"PLT relocation into the ELF header", fixture_kind::elf,
     [](module_fixture& fx) { plt_relocation_at(fx, 0); },
     "relocation at module+0x0 writes into segment 0, which is not writable"},
    {"PLT relocation outside every segment", fixture_kind::elf,
     [](module_fixture& fx) { plt_relocation_at(fx, 0x90'0000); },
     "relocation at module+0x900000 lies outside the image"},
    {"base relocation into the PE headers", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0, 4); }, "writes into the headers"},
    {"a relocation block that never ends", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.relocation_block_size, 0, 4); },
     "base relocation block of 0 bytes"},
    {"RELR: a bitmap before any address", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0x3, 8); },
     "RELR table at module+0x228 starts with a bitmap, before any address"},
    {"RELR: entries of another size", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_entry_size, 16, 8); },
     "RELR entries of 16 bytes, not 8"},
    {"RELR: a table size that is no number of entries", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_table_size, 12, 8); },
     "RELR table size 12 is no multiple of 8"},
    {"RELR: a table outside the file", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_table_size, 0x10'0000, 8); },
     "RELR table at module+0x228 is not inside a mapped segment"},
    {"RELR: an address outside the image", fixture_kind::elf_relr,
     [](module_fixture& fx) { put(fx, fx.relocation_target, 0x90'0000, 8); },
     "RELR relocation at module+0x900000 lies outside the file's mapped bytes"},
    {"RELR: a bitmap that runs past the data", fixture_kind::elf_relr,
     [](module_fixture& fx) {
       put(fx, fx.relocation_target, elf_data_end(fx) - 8, 8);
       put(fx, fx.relocation_target + 8, 0x3, 8);  // the word after it
     },
     "lies outside the file's mapped bytes"},
    {"mcn_main's block outside any section", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.code_offset + 3, 0x0700'0000, 4); },
     "is not 128 bytes of the module's data"},
    {"mcn_main's block outside any section", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.code_offset + 3, 0x0700'0000, 4); },
     "is not 128 bytes of the module's data"},
};

TEST(InfoDecode, RefusesDamagedFiles) {
  for (const refusal& c : refusals) {
    SCOPED_TRACE(std::string(name_of(c.kind)) + ": " + c.why);
    module_fixture fx = build_fixture(c.kind);
    c.patch(fx);
    info::report r;
    std::string error;
    EXPECT_FALSE(info::inspect_bytes(fx.bytes, "fixture", r, error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

// --load decodes first: a file the decoder refuses never reaches the platform loader.
TEST(InfoDecode, LoadsNoFileItRefuses) {
  const struct {
    fixture_kind kind;
    void (*patch)(module_fixture&);
    const char* error_part;
  } cases[] = {
      {fixture_kind::elf,
       [](module_fixture& fx) { put(fx, fx.relocation_target, fx.code_offset, 8); },
       "relocation at module+0x600 writes into segment 1"},
      {fixture_kind::pe, [](module_fixture& fx) { put(fx, fx.relocation_target, 0, 4); },
       "writes into the headers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(name_of(c.kind));
    module_fixture fx = build_fixture(c.kind);
    c.patch(fx);
    const char* name =
        c.kind == fixture_kind::pe ? "info_test_refused.dll" : "info_test_refused.so";
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(fx.bytes.data()),
               static_cast<std::streamsize>(fx.bytes.size()));
    info::report r;
    std::string error;
    bool warned = false;
    EXPECT_FALSE(info::inspect(name, r, error, true, [&](const std::string&) { warned = true; }));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_FALSE(warned);
    std::remove(name);
  }
}

// Relocations in segments that are not writable, where the module declares them (the
// loader then makes the segments writable while it relocates): accepted, and code that a
// relocation rewrites is not taken for mcn_main's pattern; the block is found by its
// self-reference instead.
TEST(InfoDecode, TakesDeclaredTextRelocationsButNotTheirCode) {
  const struct {
    std::uint64_t tag, value;
  } declarations[] = {{22, 0}, {30, 0x4}};  // DT_TEXTREL; DT_FLAGS with DF_TEXTREL
  for (const auto& d : declarations) {
    SCOPED_TRACE("dynamic tag " + std::to_string(d.tag));
    module_fixture fx = build_fixture(fixture_kind::elf);
    add_relative(fx, fx.code_offset + 8);  // inside the code mcn_main's pattern is read from
    put(fx, fx.spare_dynamic, d.tag, 8);
    put(fx, fx.spare_dynamic + 8, d.value, 8);
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
    EXPECT_EQ(r.block_found_by, "self_reference");
    EXPECT_EQ(all_violations(r), "");
  }
  module_fixture undeclared = build_fixture(fixture_kind::elf);
  add_relative(undeclared, undeclared.code_offset + 8);
  info::report r;
  std::string error;
  EXPECT_FALSE(info::inspect_bytes(undeclared.bytes, "fixture", r, error));
  EXPECT_NE(error.find("relocation at module+0x608 writes into segment 1"), std::string::npos)
      << error;
}

// Address entries the decoder cannot follow, because the file does not fix their value or
// it leads outside every section: each is reported and never read, and every other field
// is still decoded.
struct open_entry {
  const char* why;
  fixture_kind kind;
  void (*patch)(module_fixture&);
  const char* violation;
};

void text_outside_every_section(module_fixture& fx) {
  put(fx, fx.text_value_at, get(fx, fx.text_value_at, 8) + 0x90'0000, 8);
}

const open_entry open_entries[] = {
    {"a resolver the loader would run", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.text_relocation, 37, 8); },  // R_X86_64_IRELATIVE
     "build_stream: address is filled in at load with a resolver function the loader would run"},
    {"a symbol of another library", fixture_kind::elf,
     [](module_fixture& fx) { put(fx, fx.text_relocation, 1, 8); },  // R_X86_64_64, symbol 0
     "build_stream: address is filled in at load with the address of symbol 0 from another "
     "library"},
    {"no relocation at all", fixture_kind::pe,
     [](module_fixture& fx) { put(fx, fx.text_relocation, 0, 2); },  // padding instead
     "build_stream: address holds module+0x"},
    {"a text outside every section", fixture_kind::elf, text_outside_every_section,
     "version_record +0x08 build_stream: text at module+0x9007ef is not inside the module's "
     "data"},
    {"a text outside every section", fixture_kind::elf_relr, text_outside_every_section,
     "version_record +0x08 build_stream: text at module+0x9007ef is not inside the module's "
     "data"},
    {"a text outside every section", fixture_kind::pe, text_outside_every_section,
     "version_record +0x08 build_stream: text at module+0x9021af is not inside the module's "
     "data"},
};

TEST(InfoDecode, ReportsEntriesItCannotFollow) {
  for (const open_entry& c : open_entries) {
    SCOPED_TRACE(std::string(name_of(c.kind)) + ": " + c.why);
    module_fixture fx = build_fixture(c.kind);
    c.patch(fx);
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
    const std::string all = all_violations(r);
    EXPECT_NE(all.find(c.violation), std::string::npos) << all;
    EXPECT_EQ(r.violations.size(), 1u) << all;
    EXPECT_FALSE(find(r, info::record_id::version_record, "build_stream")->present);
  }
}

// The ELF fixture with two dynamic entries of its own: `tag` and `value` in place of its
// DT_SYMENT, `size_tag` and `size` in place of its DT_RELAENT (both hold the defaults).
module_fixture with_dynamic(std::uint64_t tag, std::uint64_t value, std::uint64_t size_tag,
                            std::uint64_t size) {
  module_fixture fx = build_fixture(fixture_kind::elf);
  put(fx, fx.spare_dynamic, tag, 8);
  put(fx, fx.spare_dynamic + 8, value, 8);
  put(fx, fx.relocation_entry_size - 8, size_tag, 8);
  put(fx, fx.relocation_entry_size, size, 8);
  return fx;
}

// The initialisers a load would run, by kind, from the dynamic section; an array of no
// entries runs nothing.
TEST(InfoDecode, FindsTheInitialisersALoadRuns) {
  constexpr std::uint64_t DT_RELAENT = 9, DT_INIT = 12, DT_INIT_ARRAY = 25, DT_INIT_ARRAYSZ = 27,
                          DT_PREINIT_ARRAY = 32, DT_PREINIT_ARRAYSZ = 33;
  const struct {
    std::uint64_t tag, size_tag, size;
    const char* kinds;
  } cases[] = {
      {DT_INIT, DT_RELAENT, 24, "DT_INIT"},
      {DT_INIT_ARRAY, DT_INIT_ARRAYSZ, 16, "DT_INIT_ARRAY"},
      {DT_INIT_ARRAY, DT_INIT_ARRAYSZ, 0, ""},
      {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ, 8, "DT_PREINIT_ARRAY"},
      {DT_PREINIT_ARRAY, DT_INIT_ARRAYSZ, 8, "DT_PREINIT_ARRAY"},  // its size not given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds);
    const module_fixture fx = with_dynamic(c.tag, 0x640, c.size_tag, c.size);
    mcn::tools::image::module_image im;
    std::string error;
    ASSERT_TRUE(mcn::tools::image::decode(fx.bytes, im, error)) << error;
    std::string kinds;
    for (std::string_view k : im.initialisers) {
      if (!kinds.empty()) kinds += ',';
      kinds += k;
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// --load names the initialisers before the loader runs them (DT_INIT here, a `ret`), as it
// names a DLL's extra imports.
TEST(InfoDecode, WarnsOfInitialisersBeforeLoading) {
  using mcn::tools::loaded_library;
  if (loaded_library::loads_pe() || loaded_library::machine() != mcn::tools::image::machine::x86_64)
    GTEST_SKIP() << "the x86-64 ELF fixture does not load here";
  const module_fixture fx = with_dynamic(12, 0x620, 9, 24);  // DT_INIT: the accessor's ret
  const char* name = "info_test_initialiser.so";
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(fx.bytes.data()),
             static_cast<std::streamsize>(fx.bytes.size()));
  std::vector<std::string> warnings;
  info::report r;
  std::string error;
  info::inspect(name, r, error, true, [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "it has initialisers that the loader runs before the handshake (DT_INIT); it runs "
            "all the same");
  std::remove(name);
}

// A PE loader relocates read-only sections too: a base relocation into mcn_main's code is
// taken, and that code is then not taken for the pattern. A second block of one entry
// (and one of padding) for the code's page follows the fixture's block.
TEST(InfoDecode, TakesABaseRelocationInCodeButNotItsPattern) {
  module_fixture fx = build_fixture(fixture_kind::pe);
  const std::uint64_t size = get(fx, fx.relocation_table_size, 4);
  const std::size_t block = fx.relocation_target + static_cast<std::size_t>(size);
  constexpr std::uint64_t CODE_RVA = 0x1000, BLOCK_SIZE = 12, DIR64 = 0xA000;
  put(fx, block, CODE_RVA, 4);
  put(fx, block + 4, BLOCK_SIZE, 4);
  put(fx, block + 8, DIR64 | 8, 2);  // mcn_main + 8, inside the code read for the pattern
  put(fx, block + 10, 0, 2);
  put(fx, fx.relocation_table_size, size + BLOCK_SIZE, 4);
  put(fx, fx.data_region_start - 4, get(fx, fx.data_region_start - 4, 4) + BLOCK_SIZE, 4);
  info::report r;
  std::string error;
  ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
  EXPECT_EQ(r.block_found_by, "self_reference");
  EXPECT_EQ(all_violations(r), "");
}

// A text whose address cannot be followed says why where a readable one says where it lies.
TEST(InfoDecode, TableSaysWhyATextIsUnreadable) {
  info::report r;
  r.file = "m.so";
  r.fields.push_back({info::record_id::version_record, 0x08, "build_stream", info::value_kind::text,
                      true, "a/b", 0x2000, "module+0x2000"});
  r.fields.push_back({info::record_id::version_record,
                      0x10,
                      "release_text",
                      info::value_kind::text,
                      false,
                      {},
                      0x3000,
                      "holds module+0x3000 without a relocation"});
  const std::string table = info::format_table(r);
  EXPECT_NE(table.find("build_stream     \"a/b\"  at module+0x2000\n"), std::string::npos) << table;
  EXPECT_NE(table.find("release_text     (unreadable)  address holds module+0x3000 without a "
                       "relocation\n"),
            std::string::npos)
      << table;
}

// An AArch64 module decodes as an x86-64 one does, with its machine's relocation types:
// there GLOB_DAT and JUMP_SLOT add the addend to the symbol's value, as ABS64 and x86-64's
// R_X86_64_64 do, where x86-64's GLOB_DAT takes the value alone. The build_stream entry is
// relocated to mcn_main's value plus an addend that leads to its text.
TEST(InfoDecode, DecodesEachMachinesRelocations) {
  const struct {
    fixture_kind kind;
    std::uint64_t type;  // of the build_stream entry's relocation; 0: as built
    bool clean;
  } cases[] = {
      {fixture_kind::elf_aarch64, 0, true},
      {fixture_kind::elf_aarch64, 257, true},
      {fixture_kind::elf_aarch64, 1025, true},
      {fixture_kind::elf_aarch64, 1026, true},
      {fixture_kind::elf, 1, true},
      {fixture_kind::elf, 6, false},
      {fixture_kind::elf_aarch64, 6, false},  // x86-64's GLOB_DAT is no AArch64 type
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.kind)) + ", type " + std::to_string(c.type));
    module_fixture fx = build_fixture(c.kind);
    if (c.type != 0) {
      put(fx, fx.text_relocation, std::uint64_t{1} << 32 | c.type, 8);  // symbol 1, mcn_main
      put(fx, fx.text_value_at, get(fx, fx.text_value_at, 8) - fx.code_offset, 8);
    }
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
    EXPECT_EQ(r.file_kind, c.kind == fixture_kind::elf ? "ELF64 x86-64 shared object"
                                                       : "ELF64 AArch64 shared object");
    EXPECT_EQ(all_violations(r).empty(), c.clean) << all_violations(r);
    if (c.clean) {
      EXPECT_EQ(find(r, info::record_id::version_record, "build_stream")->text, "mathcore/rel47");
    }
  }
}

// --load takes only modules for this program's machine: one sentence names both.
TEST(InfoDecode, LoadsNoModuleForAnotherMachine) {
  using mcn::tools::loaded_library;
  if (loaded_library::loads_pe()) GTEST_SKIP() << "an ELF file does not load here";
  const bool here_x86 = loaded_library::machine() == mcn::tools::image::machine::x86_64;
  const module_fixture fx = build_fixture(here_x86 ? fixture_kind::elf_aarch64 : fixture_kind::elf);
  const char* name = "info_test_other_machine.so";
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(fx.bytes.data()),
             static_cast<std::streamsize>(fx.bytes.size()));
  info::report r;
  std::string error;
  EXPECT_FALSE(info::inspect(name, r, error, true));
  EXPECT_EQ(error, std::string(name) + ": --load: an ELF64 " + (here_x86 ? "AArch64" : "x86-64") +
                       " shared object cannot be loaded on this " +
                       (here_x86 ? "x86-64" : "AArch64") +
                       " machine; without --load it is decoded");
  std::remove(name);
}

// The same module with its relative relocations packed (RELR, the addends in place) decodes
// to the same report as with RELA entries.
TEST(InfoDecode, PackedRelocationsDecodeAsTheirRelaTwin) {
  info::report rela, relr;
  std::string error;
  ASSERT_TRUE(info::inspect_bytes(build_fixture(fixture_kind::elf).bytes, "fixture", rela, error))
      << error;
  ASSERT_TRUE(
      info::inspect_bytes(build_fixture(fixture_kind::elf_relr).bytes, "fixture", relr, error))
      << error;
  EXPECT_EQ(all_violations(relr), "");
  EXPECT_EQ(info::format_json(relr), info::format_json(rela));
  EXPECT_EQ(info::format_table(relr), info::format_table(rela));
}

// A RELR table whose bitmaps name the same words again and again: refused by its count
// before it can fill memory, whatever the file's size would allow.
TEST(InfoDecode, RefusesRelrTablesThatNameMoreRelocationsThanWords) {
  module_fixture fx = build_fixture(fixture_kind::elf_relr);
  constexpr std::size_t PAIRS = 61;  // an address and a bitmap of 8 words: 9 relocations
  ASSERT_LT(fx.bytes.size() / 8, 9 * PAIRS);
  ASSERT_LE(fx.relocation_target + 16 * PAIRS, fx.code_offset);
  for (std::size_t i = 0; i < PAIRS; ++i) {
    put(fx, fx.relocation_target + 16 * i, fx.data_address, 8);
    put(fx, fx.relocation_target + 16 * i + 8, 0x1FF, 8);
  }
  put(fx, fx.relocation_table_size, 16 * PAIRS, 8);
  info::report r;
  std::string error;
  EXPECT_FALSE(info::inspect_bytes(fx.bytes, "fixture", r, error));
  EXPECT_NE(error.find("RELR table names more relocations than the file has words"),
            std::string::npos)
      << error;
}

// Each relocation writes the bytes of its type: two 32-bit fields, or two copies of 4-byte
// objects, side by side are no overlap; two 64-bit ones 4 bytes apart are.
TEST(InfoDecode, RelocationsTakeTheWidthOfTheirType) {
  constexpr unsigned R_64 = 1, R_COPY = 5, R_32 = 10;
  const struct {
    unsigned type;
    std::uint64_t object_size;  // of the symbol the relocations name
    bool overlap;
  } cases[] = {{R_32, 8, false}, {R_COPY, 4, false}, {R_COPY, 8, true}, {R_64, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", object of " + std::to_string(c.object_size) +
                 " bytes");
    module_fixture fx = build_fixture(fixture_kind::elf);
    put(fx, fx.export_name_address + 16, c.object_size, 8);  // mcn_main's st_size
    // Two more entries after the table, for words that nothing reads: 16 zero-filled bytes
    // added to the end of the data segment.
    const std::uint64_t size = get(fx, fx.relocation_table_size, 8);
    const std::uint64_t at = elf_data_end(fx);
    put(fx, fx.data_region_start + 24, get(fx, fx.data_region_start + 24, 8) + 16, 8);
    for (std::size_t i = 0; i < 2; ++i) {
      const std::size_t e = fx.relocation_target + size + 24 * i;
      put(fx, e, at + 4 * i, 8);
      put(fx, e + 8, std::uint64_t{1} << 32 | c.type, 8);  // symbol 1, mcn_main
      put(fx, e + 16, 0, 8);
    }
    put(fx, fx.relocation_table_size, size + 48, 8);
    info::report r;
    std::string error;
    const bool decoded = info::inspect_bytes(fx.bytes, "fixture", r, error);
    if (c.overlap) {
      EXPECT_FALSE(decoded);
      char both[64];
      std::snprintf(both, sizeof both, "relocations at 0x%llx and 0x%llx overlap",
                    static_cast<unsigned long long>(at), static_cast<unsigned long long>(at + 4));
      EXPECT_NE(error.find(both), std::string::npos) << error;
    } else {
      EXPECT_TRUE(decoded) << error;
      EXPECT_EQ(all_violations(r), "");
    }
  }
}

// A PE image without relocations loads at its base or not at all: its entries hold their
// final addresses as they stand.
TEST(InfoDecode, TakesTheAddressesOfAnImageThatCannotMove) {
  module_fixture fx = build_fixture(fixture_kind::pe);
  put(fx, fx.text_relocation, 0, 2);
  put(fx, fx.characteristics, get(fx, fx.characteristics, 2) | 0x0001, 2);  // relocs stripped
  info::report r;
  std::string error;
  ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
  EXPECT_EQ(all_violations(r), "");
  EXPECT_EQ(find(r, info::record_id::version_record, "build_stream")->text, "mathcore/rel47");
}

// Code that is not the known pattern: the block is still found, by its self-reference.
TEST(InfoDecode, FindsTheBlockByItsSelfReference) {
  for (const fixture_kind kind : KINDS) {
    SCOPED_TRACE(name_of(kind));
    module_fixture fx = build_fixture(kind);
    put(fx, fx.code_offset, 0x90, 1);  // nop
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect_bytes(fx.bytes, "fixture", r, error)) << error;
    EXPECT_EQ(r.block_found_by, "self_reference");
    EXPECT_EQ(all_violations(r), "");
  }
}

// The file is read once and never beyond what a module can be: the magic is checked
// before the size, and a large file is refused before it is read.
TEST(InfoDecode, ReadsNoMoreThanAModule) {
  const struct {
    const char* name;
    const char* head;
    const char* error_part;
  } cases[] = {
      {"info_test_big_zeros.bin", "\0\0", "not an ELF or PE file"},
      {"info_test_big_pe.bin", "MZ", "file too large for a module"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(c.name, std::ios::binary | std::ios::trunc);
      out.write(c.head, 2);
      out.seekp(static_cast<std::streamoff>(mcn::tools::MODULE_FILE_LIMIT) + 4096);
      out.put('\0');
    }
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(mcn::tools::read_module_file(c.name, bytes, error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
    std::remove(c.name);
  }
}

// mcn_main's pattern from its bytes alone: which settings of rax it finds, and what it
// refuses. The entry lies at 0x1000; a rip-relative target counts from the next instruction.
TEST(InfoCode, MatchesOnlyThePatternOfMcnMain) {
  using info::block_source;
  constexpr std::uint64_t ENTRY = 0x1000;
  constexpr mcn::tools::image::machine X86_64 = mcn::tools::image::machine::x86_64;
  const struct {
    std::vector<unsigned char> code;
    std::vector<info::result_setting> want;
    const char* why;
  } cases[] = {
      {{0x48, 0x8D, 0x05, 0x10, 0x00, 0x00, 0x00, 0xC3}, {{block_source::lea, 0x1017}}, "lea, ret"},
      {{0xF3, 0x0F, 0x1E, 0xFA, 0x48, 0x89, 0x3D, 0xF0, 0xFF, 0xFF, 0xFF, 0x48, 0x8B, 0x05, 0x00,
        0x01, 0x00, 0x00, 0xC3},
       {{block_source::load, 0x1112}},
       "endbr64, a store of rdi, a load with its target above"},
      {{0x48, 0x8D, 0x05, 0xF9, 0xFF, 0xFF, 0xFF, 0x48, 0x8D, 0x05, 0x00, 0x00, 0x00, 0x00, 0xC3},
       {{block_source::lea, 0x1000}, {block_source::lea, 0x100E}},
       "every setting in order, a negative displacement too"},
      {{0xC3}, {}, "ret alone sets nothing"},
      {{0x48, 0x8D, 0x0D, 0x10, 0x00, 0x00, 0x00, 0xC3}, {}, "lea into rcx"},
      {{0x48, 0x8D, 0x45, 0x10, 0x00, 0x00, 0x00, 0xC3}, {}, "not rip-relative"},
      {{0x48, 0x01, 0x05, 0x10, 0x00, 0x00, 0x00, 0xC3}, {}, "another opcode"},
      {{0x48, 0x8D, 0x05, 0x10, 0x00, 0x00, 0x00}, {}, "no ret"},
      {{0x90, 0xF3, 0x0F, 0x1E, 0xFA, 0xC3}, {}, "endbr64 only first"},
      {{0x48, 0x8D, 0x05, 0x10, 0x00}, {}, "cut inside the instruction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const info::block_pattern p = info::match_block_code(X86_64, c.code, ENTRY);
    ASSERT_EQ(p.count, c.want.size());
    for (std::size_t i = 0; i < p.count; ++i) {
      EXPECT_EQ(p.settings[i].source, c.want[i].source) << i;
      EXPECT_EQ(p.settings[i].target, c.want[i].target) << i;
    }
  }
  // Nothing beyond the window is read: stores up to its end and a lea across it are no
  // pattern, though the bytes go on to a ret.
  std::vector<unsigned char> code;
  while (code.size() + 7 <= info::CODE_WINDOW)
    code.insert(code.end(), {0x48, 0x89, 0x3D, 0, 0, 0, 0});
  code.insert(code.end(), {0x48, 0x8D, 0x05, 0, 0, 0, 0, 0xC3});
  EXPECT_EQ(info::match_block_code(X86_64, code, ENTRY).count, 0u);
  code.erase(code.begin(), code.begin() + 7);  // one store fewer: the lea fits, and counts
  EXPECT_EQ(info::match_block_code(X86_64, code, ENTRY).count, 1u);
}

// The AArch64 form, from its bytes: what x0 holds at ret. The entry lies at 0x32a0, as in
// the module; adrp counts in 4 KiB pages from the entry's page.
TEST(InfoCode, MatchesOnlyThePatternOfMcnMainOnAArch64) {
  using info::block_source;
  constexpr std::uint64_t ENTRY = 0x32A0;
  // The instructions as words; the bytes are little-endian.
  constexpr std::uint32_t ADRP_X1 = 0xB000'0161;        // adrp x1, 0x30000
  constexpr std::uint32_t MOV_X2_X0 = 0xAA00'03E2;      // mov x2, x0
  constexpr std::uint32_t ADRP_X0 = 0x9000'0160;        // adrp x0, 0x2f000
  constexpr std::uint32_t LDR_X0 = 0xF947'F000;         // ldr x0, [x0, #4064]
  constexpr std::uint32_t STR_X2_X1 = 0xF900'1422;      // str x2, [x1, #40]
  constexpr std::uint32_t RET = 0xD65F'03C0;            // ret
  constexpr std::uint32_t ADD_X0 = 0x9103'E000;         // add x0, x0, #0xf8
  constexpr std::uint32_t ADD_X0_HIGH = 0x9140'0400;    // add x0, x0, #1, lsl #12
  constexpr std::uint32_t BTI_C = 0xD503'245F;          // bti c
  constexpr std::uint32_t NOP = 0xD503'201F;            // nop
  constexpr std::uint32_t ADRP_BACK = 0xF0FF'FFE0;      // adrp x0, one page below the entry's
  constexpr std::uint32_t LDR_X0_SP = 0xF940'03E0;      // ldr x0, [sp]
  constexpr std::uint32_t STR_X2_X0_ARG = 0xF900'0002;  // str x2, [x0]: x0 is the argument
  constexpr std::uint32_t MOV_X0_X2 = 0xAA02'03E0;      // mov x0, x2
  constexpr std::uint32_t LDR_W0 = 0xB947'F000;         // ldr w0, [x0, #2032]: 32 bits
  const struct {
    std::vector<std::uint32_t> code;
    std::vector<info::result_setting> want;
    const char* why;
  } cases[] = {
      {{ADRP_X1, MOV_X2_X0, ADRP_X0, LDR_X0, STR_X2_X1, RET},
       {{block_source::load, 0x2FFE0}},
       "the module's mcn_main: the block's address loaded from a relocated slot"},
      {{ADRP_X0, ADD_X0, RET}, {{block_source::address, 0x2F0F8}}, "adrp and add"},
      {{ADRP_X0, ADD_X0_HIGH, ADD_X0, RET},
       {{block_source::address, 0x300F8}},
       "an add of the upper twelve bits, then of the lower"},
      {{BTI_C, ADRP_X0, ADD_X0, RET}, {{block_source::address, 0x2F0F8}}, "bti c first"},
      {{ADRP_BACK, RET}, {{block_source::address, 0x2000}}, "a negative page offset"},
      {{ADRP_X1, MOV_X2_X0, STR_X2_X1, RET}, {}, "x0 still the argument"},
      {{ADRP_X0, MOV_X0_X2, RET}, {}, "x0 overwritten with an unknown register"},
      {{LDR_X0_SP, RET}, {}, "a load from the stack"},
      {{ADRP_X0, STR_X2_X0_ARG, RET},
       {{block_source::address, 0x2F000}},
       "a store into a formed address"},
      {{STR_X2_X0_ARG, ADRP_X0, ADD_X0, RET}, {}, "a store through the argument"},
      {{ADRP_X0, LDR_W0, RET}, {}, "a 32-bit load"},
      {{NOP, ADRP_X0, ADD_X0, RET}, {}, "another instruction"},
      {{ADRP_X0, BTI_C, ADD_X0, RET}, {}, "bti c only first"},
      {{ADRP_X0, ADD_X0}, {}, "no ret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<unsigned char> bytes;
    for (std::uint32_t w : c.code)
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(w >> (8 * k)));
    const info::block_pattern p =
        info::match_block_code(mcn::tools::image::machine::aarch64, bytes, ENTRY);
    ASSERT_EQ(p.count, c.want.size());
    for (std::size_t i = 0; i < p.count; ++i) {
      EXPECT_EQ(p.settings[i].source, c.want[i].source) << i;
      EXPECT_EQ(p.settings[i].target, c.want[i].target) << std::hex << p.settings[i].target;
    }
  }
}

// JSON carries a path as UTF-8 as it is. A path that is not UTF-8 stays valid JSON with
// U+FFFD in its string, and "file_hex" beside it keeps its exact bytes, so two such names
// never give the same JSON.
TEST(InfoDecode, JsonKeepsEveryByteOfThePath) {
  const module_fixture fx = build_fixture(fixture_kind::elf);
  const struct {
    std::string name;
    std::string file;  // the JSON member(s) the name gives
  } cases[] = {
      {"m\xC3\xB6"
       "dul\"e.so",
       "\"file\": \"m\xC3\xB6"
       "dul\\\"e.so\",\n  \"file_kind\""},
      {"m\xFF.so", "\"file\": \"m\\ufffd.so\",\n  \"file_hex\": \"6dff2e736f\",\n"},
      {"m\xFE.so", "\"file\": \"m\\ufffd.so\",\n  \"file_hex\": \"6dfe2e736f\",\n"},
      {"m\xED\xA0\x80.so",  // a surrogate's encoding is not UTF-8
       "\"file\": \"m\\ufffd\\ufffd\\ufffd.so\",\n  \"file_hex\": \"6deda0802e736f\",\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    info::report r;
    std::string error;
    ASSERT_TRUE(info::inspect_bytes(fx.bytes, c.name, r, error)) << error;
    const std::string json = info::format_json(r);
    EXPECT_NE(json.find(c.file), std::string::npos) << json;
  }
}

// A text of the module that is not UTF-8 keeps its bytes beside it ("<key>_hex"), and the
// violations that quote it keep theirs in "violations_hex", null for those that are UTF-8.
TEST(InfoDecode, JsonKeepsEveryByteOfTextsAndViolations) {
  info::report r;
  r.file = "m.so";
  r.fields.push_back({info::record_id::version_record, 0x08, "build_stream", info::value_kind::text,
                      true, "a\xFF/b", 0, "module+0x10"});
  r.fields.push_back({info::record_id::version_record, 0x20, "vxsforce", info::value_kind::text,
                      true, "ok", 0, "module+0x20"});
  r.violations = {"first", "version_record +0x08 build_stream: \"a\xFF/b\" is wrong"};
  const std::string json = info::format_json(r);
  EXPECT_NE(json.find("    \"build_stream\": \"a\\ufffd/b\",\n    \"build_stream_hex\": "
                      "\"61ff2f62\",\n    \"vxsforce\": \"ok\"\n"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find("vxsforce_hex"), std::string::npos) << json;
  EXPECT_NE(
      json.find("  \"violations_hex\": [\n    null,\n    \"76657273696f6e5f7265636f7264202b"
                "30783038206275696c645f73747265616d3a202261ff2f62222069732077726f6e67\"\n  ]\n}\n"),
      std::string::npos)
      << json;
}

// A path is UTF-8 on every platform, also where the system's file names are wide.
TEST(InfoDecode, ReadsAFileByItsUtf8Name) {
  const module_fixture fx = build_fixture(fixture_kind::pe);
  const std::string name =
      "info_test_m\xC3\xB6"
      "dule.dll";
  const std::filesystem::path native(std::u8string(name.begin(), name.end()));
  std::ofstream(native, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(fx.bytes.data()),
             static_cast<std::streamsize>(fx.bytes.size()));
  info::report r;
  std::string error;
  EXPECT_TRUE(info::inspect(name, r, error)) << error;
  EXPECT_EQ(r.file, name);
  std::filesystem::remove(native);
}

}  // namespace
