// SPDX-License-Identifier: MIT
// mcn info: decodes the identification records of a module file.
//
// The static decode reads the file's bytes only: the records are reached through the
// file's own relocated addresses (module_image), and every address is checked to lie in a
// mapped region of the right kind (data for records and texts, code for entry points)
// before anything is read through it. With --load the same field table runs over the
// loaded module's memory, after the handshake, and the two views are compared field by
// field.
#include "tools/info.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "qodx4471.h"
#include "tools/file_input.hpp"
#include "tools/info_code.hpp"
#include "tools/info_fields.hpp"
#include "tools/info_forms.hpp"
#include "tools/loaded_library.hpp"
#include "tools/module_image.hpp"

namespace mcn::tools::info {
namespace {

// What the version accessor returns, the one field of the report that only a call reads.
constexpr std::string_view ACCESSOR_RESULT = "returns";
constexpr std::size_t TEXT_LIMIT = 1024;   // longest text read from the module
constexpr std::size_t VERSION_GUARD = 64;  // bytes after the record that vxvercn1 must not touch
constexpr unsigned char GUARD_BYTE = 0xA5;
// The handshake's context: the fields the module may follow, and room past them, all of
// which must stay zero.
constexpr std::size_t HOST_CONTEXT_SIZE = 64;
static_assert(HOST_CONTEXT_SIZE > sizeof(::mcn_host_context));

// An offset within a record, as every message shows it: "+0x58".
std::string offset_text(std::size_t offset) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "+0x%02zx", offset);
  return buf;
}

std::string wrong_ordinal(unsigned ordinal, const char* name) {
  return "exports: ordinal " + std::to_string(ordinal) + " is not " + name;
}

// Where the records are read from: the file's static image, or the loaded module.
class source {
 public:
  virtual ~source() = default;
  // The address relative to the module: "module+0x2000".
  virtual std::string where(std::uint64_t address) const = 0;
  // Copies `size` bytes at `address`; false unless all of them are data of the module.
  virtual bool data(std::uint64_t address, std::size_t size, unsigned char* out) const = 0;
  // The address held in the 8 bytes at `at` once the module is loaded; false with `why`.
  virtual bool address(std::uint64_t at, std::uint64_t& value, std::string& why) const = 0;
  // True when the loader changes any of these bytes.
  virtual bool changed_at_load(std::uint64_t, std::size_t) const { return false; }
  // True when `address` lies in the module's code.
  virtual bool code(std::uint64_t address) const = 0;
};

class static_source final : public source {
 public:
  explicit static_source(const image::module_image& im) : im_(im) {}
  std::string where(std::uint64_t address) const override { return im_.where(address); }
  bool data(std::uint64_t address, std::size_t size, unsigned char* out) const override {
    // Whatever the loader maps readable, as the live view sees it: read-only data may share
    // a segment or section with code.
    return im_.bytes(address, size, out);
  }
  bool address(std::uint64_t at, std::uint64_t& value, std::string& why) const override {
    unsigned char b[8];
    if (!data(at, sizeof b, b)) {
      why = "is not inside a data section";
      return false;
    }
    const image::relocation* rel = im_.relocated(at, sizeof b);
    if (rel != nullptr && rel->at == at && rel->width == sizeof b) {
      if (const std::string* open = im_.unresolved_at(at)) {
        why = "is filled in at load with " + *open;
        return false;
      }
      value = rel->value;
      return true;
    }
    if (rel != nullptr) {
      why = "is only partly covered by a relocation";
      return false;
    }
    value = image::le(b, sizeof b);
    if (value == 0 || im_.fixed_base) return true;
    // Without a relocation the loader leaves the bytes alone, and they name the right place
    // only where the module happens to load at its own base (always, for a PE image whose
    // relocations are stripped: it loads there or not at all).
    why = "holds " + im_.where(value) + " without a relocation";
    return false;
  }
  bool changed_at_load(std::uint64_t address, std::size_t size) const override {
    return im_.relocated(address, size) != nullptr;
  }
  bool code(std::uint64_t address) const override {
    const image::region* r = im_.find(address, 1);
    return r != nullptr && r->executable;
  }

 private:
  const image::module_image& im_;
};

class live_source final : public source {
 public:
  explicit live_source(const loaded_library& lib) : lib_(lib) {}
  std::string where(std::uint64_t address) const override {
    return image::where(address, lib_.base());
  }
  bool data(std::uint64_t address, std::size_t size, unsigned char* out) const override {
    if (!lib_.contains(static_cast<std::uintptr_t>(address), size)) return false;
    std::memcpy(out, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), size);
    return true;
  }
  bool address(std::uint64_t at, std::uint64_t& value, std::string& why) const override {
    unsigned char b[8];
    if (!data(at, sizeof b, b)) {
      why = "is not inside the module";
      return false;
    }
    value = image::le(b, sizeof b);
    return true;
  }
  bool code(std::uint64_t address) const override {
    return lib_.contains_code(static_cast<std::uintptr_t>(address));
  }

 private:
  const loaded_library& lib_;
};

// One record's bytes and where they came from.
struct record_bytes {
  record_id id;
  std::uint64_t address;  // where the record lies in the module
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE> bytes{};
  bool copy = false;  // a copy (vxvercn1's): its addresses are read from the bytes
};

struct inspector {
  const source& src;
  report& r;
  std::uint64_t module_address = 0;
  bool module_address_ok = false;
  std::uint64_t accessor = 0;
  bool accessor_ok = false;

  void violation(std::string v) { r.violations.push_back(std::move(v)); }
  // An address for the report: relative to the module, or "null".
  std::string name(std::uint64_t address) const {
    return address == 0 ? std::string("null") : src.where(address);
  }
  void add(record_id record, unsigned offset, std::string_view key, value_kind kind, bool present,
           std::string text, std::uint64_t number, std::string note = {}) {
    r.fields.push_back({record, offset, std::string(key), kind, present, std::move(text), number,
                        std::move(note)});
  }
  // A field's place in messages: "version_record +0x18".
  static std::string at(record_id record, std::size_t offset) {
    return std::string(record_name(record)) + " " + offset_text(offset);
  }

  // The NUL-terminated text at `address`; false (with a violation) when it is not wholly
  // inside the module's data or runs past TEXT_LIMIT.
  bool text(std::uint64_t address, std::string& out, const std::string& what) {
    out.clear();
    if (address == 0) {
      violation(what + ": address is null");
      return false;
    }
    for (std::size_t i = 0; i <= TEXT_LIMIT; ++i) {
      unsigned char c;
      if (address + i < address || !src.data(address + i, 1, &c)) {
        violation(what + ": text at " + src.where(address) + " is not inside the module's data");
        return false;
      }
      if (src.changed_at_load(address + i, 1)) {
        violation(what + ": text at " + src.where(address) + " is changed by a relocation");
        return false;
      }
      if (c == '\0') return true;
      out.push_back(static_cast<char>(c));
    }
    violation(what + ": text is not terminated within " + std::to_string(TEXT_LIMIT) + " bytes");
    return false;
  }

  // The fields of one record, row by row.
  void run(const record_bytes& rec) {
    for (const field_row& row : table) {
      if (row.record != rec.id) continue;
      const unsigned char* p = rec.bytes.data() + row.offset;
      const auto offset = static_cast<unsigned>(row.offset);
      const std::string here = at(rec.id, row.offset) + " " + std::string(row.key);
      const bool in_place = row.kind == field_kind::in_place_text ||
                            row.kind == field_kind::number || row.kind == field_kind::zero ||
                            row.kind == field_kind::time_count;
      if (in_place && !rec.copy && src.changed_at_load(rec.address + row.offset, row.width))
        violation(here + ": is changed by a relocation");
      std::uint64_t value = 0;
      std::string why;
      bool ok = true;
      if (!in_place) {
        if (rec.copy)
          value = image::le(p, row.width);
        else
          ok = src.address(rec.address + row.offset, value, why);
        if (!ok) violation(here + ": address " + why);
      }
      switch (row.kind) {
        case field_kind::in_place_text: {
          const auto* c = reinterpret_cast<const char*>(p);
          std::size_t len = 0;
          while (len < row.width && c[len] != '\0') ++len;
          const std::string s(c, len);
          add(rec.id, offset, row.key, row.shown, true, s, 0);
          if (len == row.width) {
            violation(here + ": no NUL within its " + std::to_string(row.width) + " bytes");
          } else {
            for (std::size_t i = len; i < row.width; ++i)
              if (c[i] != '\0') {
                violation(here + ": bytes after the NUL are not zero");
                break;
              }
          }
          if (const std::string bad = form_problem(row.form, s, row.text); !bad.empty())
            violation(here + ": " + bad);
          break;
        }
        case field_kind::number: {
          const std::uint64_t v = image::le(p, row.width);
          add(rec.id, offset, row.key, row.shown, true, {}, v);
          if (v != row.number) violation(here + ": is " + hex(v) + ", expected " + hex(row.number));
          break;
        }
        case field_kind::zero: {
          std::string hexed;
          bool zero = true;
          for (std::size_t i = 0; i < row.width; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", p[i]);
            hexed += b;
            zero = zero && p[i] == 0;
          }
          add(rec.id, offset, row.key, row.shown, true, hexed, 0, zero ? "all zero" : "");
          if (!zero) violation(here + ": not zero");
          break;
        }
        case field_kind::time_count: {
          const std::uint64_t v = image::le(p, row.width);
          add(rec.id, offset, row.key, row.shown, true, {}, v,
              v >> 32 == 0 ? utc_text(v) : std::string{});
          if (v >> 32 != 0) violation(here + ": high 32 bits are not zero");
          break;
        }
        case field_kind::self_address:
          add(rec.id, offset, row.key, row.shown, ok, {}, value, ok ? name(value) : why);
          if (ok && value != rec.address + row.number)
            violation(here + ": does not lead to the block's own " + offset_text(row.number) +
                      " entry");
          break;
        case field_kind::record_address:
          add(rec.id, offset, row.key, row.shown, ok, {}, value, ok ? name(value) : why);
          module_address = value;
          module_address_ok = ok;
          break;
        case field_kind::code_address:
          add(rec.id, offset, row.key, row.shown, ok, {}, value, ok ? name(value) : why);
          accessor = value;
          accessor_ok = ok;
          break;
        case field_kind::text_address: {
          std::string s;
          const bool read = ok && text(value, s, here);
          add(rec.id, offset, row.key, row.shown, read, s, value, ok ? name(value) : why);
          if (read)
            if (const std::string bad = form_problem(row.form, s, row.text); !bad.empty())
              violation(here + ": " + bad);
          break;
        }
      }
    }
  }

  // The module record, wherever the block's entry leads.
  void module_record() {
    record_bytes m{record_id::module_record, module_address};
    if (!module_address_ok) return;
    if (!src.data(module_address, MCN_MODULE_RECORD_SIZE, m.bytes.data())) {
      violation(at(record_id::image_information, rows::TO_MODULE_ENTRY) +
                " module_entry: does not lead to a " + std::to_string(MCN_MODULE_RECORD_SIZE) +
                "-byte record inside the module's data");
      return;
    }
    run(m);
  }

  // True when the module record's accessor is an address in the module's code, the only
  // place it may be called; a violation when it was read but lies elsewhere.
  bool accessor_is_code() {
    if (!accessor_ok) return false;
    if (src.code(accessor)) return true;
    violation(at(record_id::module_record, offsetof(::module_record, module_version)) +
              " module_version: is not code of the module; not called");
    return false;
  }

  void exports(std::uint64_t mcn_main, std::uint64_t vxvercn1) {
    add(record_id::exports, 0, MCN_MAIN_NAME, value_kind::address, true, {}, mcn_main,
        src.where(mcn_main));
    add(record_id::exports, 0, MCN_VXVERCN1_NAME, value_kind::address, true, {}, vxvercn1,
        src.where(vxvercn1));
  }
};

const field* find_field(const report& r, record_id record, std::string_view key) {
  for (const field& f : r.fields)
    if (f.record == record && f.key == key) return &f;
  return nullptr;
}

// Checks that join two fields: the two release identifiers, and the build time's count
// and text.
void cross_checks(report& r) {
  const field* short_field = find_field(r, record_id::image_information, "release_id");
  const field* long_field = find_field(r, record_id::version_record, "release_id");
  if (short_field != nullptr && long_field != nullptr && long_field->present &&
      !same_release(short_field->text, long_field->text))
    r.violations.push_back("release identifiers: \"" + short_field->text + "\" and \"" +
                           long_field->text + "\" do not name the same release");
  const field* count = find_field(r, record_id::version_record, "build_time");
  const field* text = find_field(r, record_id::version_record, "build_time_text");
  if (count != nullptr && text != nullptr && text->present &&
      !same_instant(text->text, count->number))
    r.violations.push_back(inspector::at(record_id::version_record, text->offset) +
                           " build_time_text: names another instant than build_time (" +
                           utc_text(count->number) + ")");
}

// The block that mcn_main returns, from its code (info_code): the address that the code
// forms (x86-64: lea; AArch64: adrp and add), or the relocated pointer that a load reads.
// Nothing is executed.
bool block_from_code(const image::module_image& im, const static_source& src, std::uint64_t entry,
                     std::uint64_t& block, std::string& how) {
  const image::region* r = im.find(entry, 1);
  if (r == nullptr || !r->executable) return false;
  const std::uint64_t room = r->start + r->size - entry;
  const std::size_t n = static_cast<std::size_t>(room < CODE_WINDOW ? room : CODE_WINDOW);
  std::array<unsigned char, CODE_WINDOW> code{};
  // Code that a relocation rewrites at load is not the code in the file.
  if (!im.bytes(entry, n, code.data()) || im.relocated(entry, n) != nullptr) return false;
  const block_pattern pattern = match_block_code(im.arch, std::span(code.data(), n), entry);
  if (pattern.count == 0) return false;
  for (std::size_t i = 0; i < pattern.count; ++i) {
    const result_setting& set = pattern.settings[i];
    if (set.source == block_source::lea) {
      block = set.target;
      how = "decoding mcn_main's code (lea of the block's address)";
    } else if (set.source == block_source::address) {
      block = set.target;
      how = "decoding mcn_main's code (adrp and add of the block's address)";
    } else {
      std::string why;
      if (!src.address(set.target, block, why)) return false;
      how = "decoding mcn_main's code (load of the block's address from " + im.where(set.target) +
            ")";
    }
  }
  return true;
}

// The block by its self-reference: the one relocated entry that leads from the block's
// self_entry to its module_entry.
bool block_from_self_reference(const image::module_image& im, std::uint64_t& block) {
  constexpr std::uint64_t SELF = offsetof(::image_information, self_entry);
  std::size_t found = 0;
  for (const image::relocation& rel : im.relocations)
    if (rel.value - rel.at == rows::TO_MODULE_ENTRY - SELF && im.unresolved_at(rel.at) == nullptr) {
      block = rel.at - SELF;
      ++found;
    }
  return found == 1;
}

// The module's two exports as the platform loader finds them: by name, and in a PE file by
// ordinal too.
struct module_exports {
  image::exported mcn_main, vxvercn1, by_ordinal_1, by_ordinal_2;
};

// The exports by name first: a file without them is told that it is no module of ours
// before anything about its ordinals, which belong to whatever library it is.
bool find_module_exports(const image::module_image& im, module_exports& ex, std::string& error) {
  constexpr std::array<std::string_view, 2> names{MCN_MAIN_NAME, MCN_VXVERCN1_NAME};
  std::array<image::exported, 2> found;
  if (!image::find_exports(im, names, found, error)) return false;
  ex.mcn_main = found[0];
  ex.vxvercn1 = found[1];
  if (!ex.mcn_main.found || !ex.vxvercn1.found) {
    error = std::string("not a qodx4471 module: no ") +
            (!ex.mcn_main.found ? MCN_MAIN_NAME : MCN_VXVERCN1_NAME) + " export";
    return false;
  }
  return image::find_export_by_ordinal(im, MCN_MAIN_ORDINAL, ex.by_ordinal_1, error) &&
         image::find_export_by_ordinal(im, MCN_VXVERCN1_ORDINAL, ex.by_ordinal_2, error);
}

bool inspect_image(const image::module_image& im, module_exports& ex, report& out,
                   std::string& error) {
  out.file_kind = std::string(im.kind_text());
  out.decoding = "static";
  if (!find_module_exports(im, ex, error)) return false;
  static_source src(im);
  if (!src.code(ex.mcn_main.address) || !src.code(ex.vxvercn1.address)) {
    error = "not a qodx4471 module: its exports are not code of the module";
    return false;
  }
  inspector in{src, out};
  in.exports(ex.mcn_main.address, ex.vxvercn1.address);
  if (im.kind == image::file_kind::pe32_plus) {
    if (!ex.by_ordinal_1.found || ex.by_ordinal_1.address != ex.mcn_main.address)
      in.violation(wrong_ordinal(MCN_MAIN_ORDINAL, MCN_MAIN_NAME));
    if (!ex.by_ordinal_2.found || ex.by_ordinal_2.address != ex.vxvercn1.address)
      in.violation(wrong_ordinal(MCN_VXVERCN1_ORDINAL, MCN_VXVERCN1_NAME));
  }

  std::uint64_t block = 0;
  if (block_from_code(im, src, ex.mcn_main.address, block, out.block_found_how)) {
    out.block_found_by = "mcn_main_code";
  } else if (block_from_self_reference(im, block)) {
    out.block_found_by = "self_reference";
    out.block_found_how = "its self-reference (" +
                          offset_text(offsetof(::image_information, self_entry)) + " leads to " +
                          offset_text(rows::TO_MODULE_ENTRY) +
                          "); mcn_main's code is not the known pattern";
  } else {
    error =
        "no image information block: mcn_main's code is not the known pattern and no "
        "single block refers to itself";
    return false;
  }

  record_bytes b{record_id::image_information, block};
  if (!src.data(block, MCN_IMAGE_INFORMATION_SIZE, b.bytes.data())) {
    error = "the image information block at " + src.where(block) + " is not " +
            std::to_string(MCN_IMAGE_INFORMATION_SIZE) + " bytes of the module's data";
    return false;
  }
  in.add(b.id, 0, "address", value_kind::address, true, {}, block, src.where(block));
  in.run(b);

  // vxvercn1 copies the record that follows the block; it is read where it lies.
  record_bytes v{record_id::version_record, block + MCN_IMAGE_INFORMATION_SIZE};
  if (src.data(v.address, MCN_VERSION_RECORD_SIZE, v.bytes.data()))
    in.run(v);
  else
    in.violation("version_record: the " + std::to_string(MCN_VERSION_RECORD_SIZE) +
                 " bytes after the image information block are not the module's data");
  in.module_record();

  in.accessor_is_code();
  in.add(record_id::module_version, 0, ACCESSOR_RESULT, value_kind::text, false, {}, 0,
         std::string(NOT_CALLED));
  cross_checks(out);
  return true;
}

// The live view: the handshake, vxvercn1 and the accessor called, every address checked
// to lie in the loaded module before it is followed.
bool inspect_loaded(const loaded_library& lib, std::uint64_t mcn_main_address,
                    std::uint64_t vxvercn1_address, report& out, std::string& error) {
  live_source src(lib);
  auto* mcn_main = reinterpret_cast<::mcn_main_fn*>(static_cast<std::uintptr_t>(mcn_main_address));
  auto* vxvercn1 = reinterpret_cast<::vxvercn1_fn*>(static_cast<std::uintptr_t>(vxvercn1_address));
  inspector in{src, out};
  in.exports(mcn_main_address, vxvercn1_address);
  if (void* first = lib.ordinal(MCN_MAIN_ORDINAL);
      first != nullptr || lib.ordinal(MCN_VXVERCN1_ORDINAL) != nullptr) {
    if (first != reinterpret_cast<void*>(mcn_main))
      in.violation(wrong_ordinal(MCN_MAIN_ORDINAL, MCN_MAIN_NAME));
    if (lib.ordinal(MCN_VXVERCN1_ORDINAL) != reinterpret_cast<void*>(vxvercn1))
      in.violation(wrong_ordinal(MCN_VXVERCN1_ORDINAL, MCN_VXVERCN1_NAME));
  }

  // The handshake with a private context that nothing may write.
  alignas(::mcn_host_context) std::array<unsigned char, HOST_CONTEXT_SIZE> context{};
  const auto block = reinterpret_cast<std::uintptr_t>(
      mcn_main(reinterpret_cast<::mcn_host_context*>(context.data()), 0));
  for (unsigned char c : context)
    if (c != 0) {
      in.violation("mcn_main: wrote into the host context");
      break;
    }
  record_bytes b{record_id::image_information, block};
  if (block == 0 || !src.data(block, MCN_IMAGE_INFORMATION_SIZE, b.bytes.data())) {
    error = "mcn_main returned " + src.where(block) + ", not the address of a " +
            std::to_string(MCN_IMAGE_INFORMATION_SIZE) + "-byte block inside the module";
    return false;
  }
  in.add(b.id, 0, "address", value_kind::address, true, {}, block, src.where(block));
  in.run(b);

  // Version record, as vxvercn1 copies it.
  record_bytes v{record_id::version_record, 0};
  v.copy = true;
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE + VERSION_GUARD> copy;
  copy.fill(GUARD_BYTE);
  const std::uint64_t copied = vxvercn1(copy.data());
  if (copied != 0) in.violation("vxvercn1: returned " + hex(copied) + ", not 0");
  for (std::size_t i = MCN_VERSION_RECORD_SIZE; i < copy.size(); ++i)
    if (copy[i] != GUARD_BYTE) {
      in.violation("vxvercn1: wrote beyond the " + std::to_string(MCN_VERSION_RECORD_SIZE) +
                   " bytes of the record");
      break;
    }
  {
    // Room beyond the record here too: a module that overruns must not overrun us.
    std::array<unsigned char, MCN_VERSION_RECORD_SIZE + VERSION_GUARD> again;
    again.fill(0);
    vxvercn1(again.data());
    if (std::memcmp(again.data(), copy.data(), MCN_VERSION_RECORD_SIZE) != 0)
      in.violation("vxvercn1: a second call copies other bytes");
  }
  std::memcpy(v.bytes.data(), copy.data(), MCN_VERSION_RECORD_SIZE);
  std::array<unsigned char, MCN_VERSION_RECORD_SIZE> follows{};
  if (!src.data(block + MCN_IMAGE_INFORMATION_SIZE, follows.size(), follows.data()) ||
      follows != v.bytes)
    in.violation("version_record: does not follow the image information block at " +
                 offset_text(MCN_IMAGE_INFORMATION_SIZE));
  in.run(v);
  in.module_record();

  // The version accessor, called only when it is code of the module.
  if (!in.accessor_is_code()) return true;
  auto* version = reinterpret_cast<::module_version_fn*>(static_cast<std::uintptr_t>(in.accessor));
  const auto first = reinterpret_cast<std::uintptr_t>(version());
  if (reinterpret_cast<std::uintptr_t>(version()) != first)
    in.violation("module_version: returns another address on its second call");
  std::string text;
  const bool ok = in.text(first, text, "module_version");
  in.add(record_id::module_version, 0, ACCESSOR_RESULT, value_kind::text, ok, text, first,
         src.where(first));
  if (ok)
    if (const std::string bad = form_problem(text_form::release_text, text); !bad.empty())
      in.violation("module_version: text " + bad);
  cross_checks(out);
  return true;
}

}  // namespace

void compare(const report& file, report& live) {
  for (const field& f : file.fields) {
    if (f.record == record_id::module_version) continue;
    const field* g = find_field(live, f.record, f.key);
    const std::string here = f.record == record_id::exports
                                 ? "exports " + f.key
                                 : inspector::at(f.record, f.offset) + " " + f.key;
    if (g == nullptr) {
      live.violations.push_back(here + ": in the file, but not read from the loaded module");
      continue;
    }
    bool same = f.present == g->present && f.kind == g->kind;
    if (same) switch (f.kind) {
        case value_kind::text:
          same = !f.present || (f.text == g->text && f.note == g->note);
          break;
        case value_kind::hex:
        case value_kind::decimal:
          same = f.number == g->number;
          break;
        case value_kind::address:
        case value_kind::bytes:
          same = f.note == g->note && f.text == g->text;
          break;
      }
    if (!same)
      live.violations.push_back(here + ": loaded " + value_text(*g) + ", the file holds " +
                                value_text(f));
  }
  for (const std::string& v : file.violations)
    if (std::find(live.violations.begin(), live.violations.end(), v) == live.violations.end())
      live.violations.push_back(v);
}

namespace {

// The static decode of `bytes`, named `name`: the image and its exports stay in `im` and
// `ex` for a load that follows.
bool decode_and_inspect(std::span<const unsigned char> bytes, const std::string& name,
                        image::module_image& im, module_exports& ex, report& out,
                        std::string& error) {
  out = report{};
  out.file = name;
  std::string why;
  if (!image::decode(bytes, im, why) || !inspect_image(im, ex, out, why)) {
    error = name + ": " + why;
    return false;
  }
  return true;
}

// The imports a module of ours has: MCN_ALLOWED_IMPORTS, blank-separated LIBRARY!FUNCTION
// entries with the library's name in capitals, since the Windows loader ignores its case.
bool allowed_import(const image::imported& i) {
  std::string entry = i.library;
  for (char& c : entry)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string_view list = " " MCN_ALLOWED_IMPORTS " ";
  return list.find(" " + entry + "!" + i.name + " ") != std::string_view::npos;
}

// The list in words: "KERNEL32's RaiseException".
std::string allowed_imports_in_words() {
  std::string words = MCN_ALLOWED_IMPORTS;
  const auto replace_all = [&](std::string_view from, std::string_view to) {
    for (std::size_t at = words.find(from); at != std::string::npos;
         at = words.find(from, at + to.size()))
      words.replace(at, from.size(), to);
  };
  replace_all(" ", " and ");
  replace_all(".DLL!", "'s ");
  return words;
}

// What the user is told before a module's code runs: where it differs from what a module
// of ours looks like, from its bytes alone.
void unusual_before_load(const image::module_image& im, const report& r,
                         const std::function<void(const std::string&)>& warn) {
  if (r.block_found_by != "mcn_main_code")
    warn("mcn_main's code is not the known instruction pattern; it runs all the same");
  if (!im.initialisers.empty()) {
    std::string kinds;
    for (std::string_view k : im.initialisers) {
      if (!kinds.empty()) kinds += ", ";
      kinds += k;
    }
    warn("it has initialisers that the loader runs before the handshake (" + kinds +
         "); it runs all the same");
  }
  std::vector<image::imported> imports;
  bool more = false;
  std::string why;
  if (!image::find_imports(im, imports, more, why)) {
    warn("its imports cannot be read (" + why + "); it runs all the same");
    return;
  }
  std::string others;
  for (const image::imported& i : imports)
    if (!allowed_import(i)) others += (others.empty() ? "" : ", ") + i.library + "!" + i.name;
  if (more) others += ", and more";
  if (!others.empty())
    warn("it imports more than " + allowed_imports_in_words() + ": " + others +
         "; it runs all the same");
}

}  // namespace

bool inspect_bytes(std::span<const unsigned char> bytes, const std::string& name, report& out,
                   std::string& error) {
  image::module_image im;
  module_exports ex;
  return decode_and_inspect(bytes, name, im, ex, out, error);
}

bool inspect(const std::string& path, report& out, std::string& error, bool load,
             const std::function<void(const std::string&)>& warn) {
  out = report{};
  out.file = path;
  std::vector<unsigned char> bytes;
  if (!read_module_file(path, bytes, error)) return false;
  image::module_image im;
  module_exports ex;
  if (!decode_and_inspect(bytes, path, im, ex, out, error)) return false;
  if (!load) return true;

  const std::string kind = im.kind_text();
  const std::string a_kind = (kind.starts_with("ELF") ? "an " : "a ") + kind;
  if ((im.kind == image::file_kind::pe32_plus) != loaded_library::loads_pe()) {
    error = path + ": --load: " + a_kind +
            " cannot be loaded on this platform; without --load it is decoded";
    return false;
  }
  if (im.arch != loaded_library::machine()) {
    error = path + ": --load: " + a_kind + " cannot be loaded on this " +
            std::string(image::machine_name(loaded_library::machine())) +
            " machine; without --load it is decoded";
    return false;
  }
  if (warn) unusual_before_load(im, out, warn);
  const loaded_library lib(bytes, path);
  if (!lib.ok()) {
    error = lib.error();
    return false;
  }
  report live;
  live.file = path;
  live.file_kind = out.file_kind;
  live.decoding = "load";
  live.block_found_by = out.block_found_by;
  live.block_found_how = out.block_found_how;
  const std::uint64_t base = lib.base();
  // The exports where the decode found them, relative to where the loader put the module.
  const auto mcn_main = reinterpret_cast<std::uintptr_t>(lib.symbol(MCN_MAIN_NAME));
  const auto vxvercn1 = reinterpret_cast<std::uintptr_t>(lib.symbol(MCN_VXVERCN1_NAME));
  if (mcn_main != base + (ex.mcn_main.address - im.base) ||
      vxvercn1 != base + (ex.vxvercn1.address - im.base)) {
    error = path + ": --load: the loader's exports are not those of the file";
    return false;
  }
  if (!inspect_loaded(lib, mcn_main, vxvercn1, live, error)) {
    error = path + ": " + error;
    return false;
  }
  compare(out, live);
  out = std::move(live);
  return true;
}

}  // namespace mcn::tools::info
