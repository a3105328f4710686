// SPDX-License-Identifier: MIT
// The info target's structure-aware mutation: half of the mutations rewrite one field of the
// module's own structure, found the way a loader finds it, so that a seed's dynamic
// section, hash tables and relocation tables are reached field by field. Random byte
// changes rarely keep a file decodable long enough to reach them.
//
// ELF: the program headers, the dynamic entries (tag or value), the hash tables' headers
// and the first entries of the symbol and relocation tables. PE: the section table, the
// data directories and the export directory. A field gets an edge value, a value near
// the file's size or near its old value, or, for a dynamic tag, another tag.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

std::uint64_t read_le(const std::uint8_t* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

void write_le(std::uint8_t* p, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

enum class field_kind { number, dynamic_tag };

struct field {
  std::size_t at;
  std::size_t width;
  field_kind kind = field_kind::number;
};

// The tags the decoder reads, and a few it does not.
constexpr std::uint64_t DYNAMIC_TAGS[] = {0,  1,  2,  4,  5,  6,  7,  8,  9,  10,
                                          11, 17, 20, 22, 23, 30, 35, 36, 37, 0x6FFF'FEF5};

// The fields of a module's structure, found through its own offsets; every offset is checked
// against the input before it is kept, and the counts walked are capped.
class field_finder {
 public:
  field_finder(const std::uint8_t* data, std::size_t size) : d_(data), n_(size) {}

  std::vector<field> find() {
    if (n_ >= 64 && d_[0] == 0x7F && d_[1] == 'E' && d_[2] == 'L' && d_[3] == 'F') elf();
    if (n_ >= 64 && d_[0] == 'M' && d_[1] == 'Z') pe();
    return out_;
  }

 private:
  static constexpr std::size_t MOST_ENTRIES = 64;  // of each table walked

  bool has(std::uint64_t at, std::uint64_t size) const { return at <= n_ && size <= n_ - at; }
  std::uint64_t u(std::uint64_t at, std::size_t width) const {
    return has(at, width) ? read_le(d_ + at, width) : 0;
  }
  void add(std::uint64_t at, std::size_t width, field_kind kind = field_kind::number) {
    if (has(at, width)) out_.push_back({static_cast<std::size_t>(at), width, kind});
  }

  // ELF: the file offset of address `a`, through the PT_LOAD headers; n_ when unmapped.
  std::uint64_t elf_offset(std::uint64_t a) const {
    for (std::size_t i = 0; i < phnum_; ++i) {
      const std::uint64_t h = phoff_ + 56 * i;
      if (u(h, 4) != 1) continue;
      const std::uint64_t vaddr = u(h + 16, 8), filesz = u(h + 32, 8);
      if (a >= vaddr && a - vaddr < filesz) return u(h + 8, 8) + (a - vaddr);
    }
    return n_;
  }

  void elf() {
    for (std::size_t at : {32u, 56u, 40u}) add(at, at == 56 ? 2 : 8);
    phoff_ = u(32, 8);
    phnum_ = static_cast<std::size_t>(u(56, 2));
    if (phnum_ > MOST_ENTRIES || !has(phoff_, 56 * phnum_)) phnum_ = 0;
    std::uint64_t dynamic = n_, dynamic_size = 0;
    for (std::size_t i = 0; i < phnum_; ++i) {
      const std::uint64_t h = phoff_ + 56 * i;
      for (std::size_t f : {0u, 4u}) add(h + f, 4);
      for (std::size_t f : {8u, 16u, 32u, 40u}) add(h + f, 8);
      if (u(h, 4) == 2) dynamic = u(h + 8, 8), dynamic_size = u(h + 32, 8);
    }
    for (std::size_t i = 0; i < MOST_ENTRIES && 16 * (i + 1) <= dynamic_size; ++i) {
      const std::uint64_t e = dynamic + 16 * i;
      if (!has(e, 16)) break;
      add(e, 8, field_kind::dynamic_tag);
      add(e + 8, 8);
      table(u(e, 8), elf_offset(u(e + 8, 8)));
    }
  }

  // The first fields of the table a dynamic entry names.
  void table(std::uint64_t tag, std::uint64_t at) {
    switch (tag) {
      case 4:  // DT_HASH: nbucket, nchain, the first buckets and chains
        for (std::size_t i = 0; i < 8; ++i) add(at + 4 * i, 4);
        break;
      case 0x6FFF'FEF5:  // DT_GNU_HASH: the header, the first bloom word, buckets, chains
        for (std::size_t i = 0; i < 4; ++i) add(at + 4 * i, 4);
        add(at + 16, 8);
        for (std::size_t i = 0; i < 4; ++i) add(at + 24 + 4 * i, 4);
        break;
      case 6:  // DT_SYMTAB: st_name, st_info, st_shndx, st_value, st_size
        for (std::size_t i = 0; i < 4; ++i) {
          const std::uint64_t s = at + 24 * i;
          add(s, 4), add(s + 4, 1), add(s + 6, 2), add(s + 8, 8), add(s + 16, 8);
        }
        break;
      case 7:
      case 23:  // DT_RELA, DT_JMPREL: r_offset, r_info (type and symbol), r_addend
        for (std::size_t i = 0; i < 8; ++i) {
          const std::uint64_t r = at + 24 * i;
          add(r, 8), add(r + 8, 4), add(r + 12, 4), add(r + 16, 8);
        }
        break;
      case 36:  // DT_RELR: addresses and bitmaps
        for (std::size_t i = 0; i < 8; ++i) add(at + 8 * i, 8);
        break;
      default:
        break;
    }
  }

  // PE: the file offset of relative address `rva`, through the section table.
  std::uint64_t pe_offset(std::uint64_t rva, std::uint64_t sections, std::uint64_t count) const {
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t s = sections + 40 * i;
      const std::uint64_t start = u(s + 12, 4), raw = u(s + 16, 4);
      if (rva >= start && rva - start < raw) return u(s + 20, 4) + (rva - start);
    }
    return n_;
  }

  void pe() {
    const std::uint64_t nt = u(0x3C, 4), fh = nt + 4, opt = fh + 20;
    if (!has(opt, 112)) return;
    add(fh + 2, 2), add(fh + 16, 2), add(fh + 18, 2);
    for (std::size_t f : {24u, 56u, 60u}) add(opt + f, f == 24 ? 8 : 4);
    add(opt + 108, 4);
    for (std::size_t dir : {0u, 1u, 5u}) add(opt + 112 + 8 * dir, 4), add(opt + 116 + 8 * dir, 4);
    const std::uint64_t sections = opt + u(fh + 16, 2);
    std::uint64_t count = u(fh + 2, 2);
    if (count > MOST_ENTRIES) count = MOST_ENTRIES;
    for (std::uint64_t i = 0; i < count; ++i)
      for (std::size_t f : {8u, 12u, 16u, 20u, 36u}) add(sections + 40 * i + f, 4);
    const std::uint64_t exports = pe_offset(u(opt + 112, 4), sections, count);
    for (std::size_t f : {16u, 20u, 24u, 28u, 32u, 36u}) add(exports + f, 4);
  }

  const std::uint8_t* d_;
  std::size_t n_;
  std::uint64_t phoff_ = 0;
  std::size_t phnum_ = 0;
  std::vector<field> out_;
};

// A new value for a field that held `old`, in a file of `size` bytes.
std::uint64_t new_value(std::minstd_rand& rng, const field& f, std::uint64_t old,
                        std::size_t size) {
  if (f.kind == field_kind::dynamic_tag && rng() % 2 == 0)
    return DYNAMIC_TAGS[rng() % std::size(DYNAMIC_TAGS)];
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 0x7FFF'FFFF,
                                 0xFFFF'FFFF,
                                 std::uint64_t{1} << 32,
                                 std::uint64_t{1} << 44,
                                 ~std::uint64_t{0},
                                 size,
                                 size - 8,
                                 size - 64,
                                 size + 256,
                                 old + 8,
                                 old - 8,
                                 old ^ (std::uint64_t{1} << (rng() % (8 * f.width)))};
  return edges[rng() % std::size(edges)];
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::minstd_rand rng(seed);
  if (rng() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
  const std::vector<field> fields = field_finder(data, size).find();
  if (fields.empty()) return LLVMFuzzerMutate(data, size, max_size);
  const field& f = fields[rng() % fields.size()];
  write_le(data + f.at, new_value(rng, f, read_le(data + f.at, f.width), size), f.width);
  return size;
}
