// SPDX-License-Identifier: MIT
// Fuzz target: math_error_support with random tag, mode, precision and bit patterns.
//
// Input: a tag selector and tag (large tags too), a mode selector (-1, 0, 1, 2, 3 or any
// other 32-bit value), whether arg2 is the same pointer as arg1, whether the hooks replace
// retval and with what, then the bits of arg1, arg2, result and the replacement.
//
// The three values each sit at the very end of a page of their own, between PROT_NONE
// pages; the rest of each page is filled with a pattern. Before the call the pages are
// protected as the expected action allows: no access at all where the row has no action
// (or raises), read-only arguments elsewhere. Afterwards every byte of the three pages must
// be what the row says: the pattern unchanged, the arguments unchanged, the result slot
// holding the expected value, and for long double only its first 10 bytes written. The
// hooks are this program's own matherrf and matherrl and a host entry behind the real
// call-out thunk; each records the record it is handed and may replace retval.
//
// The expectation is worked out here from the row's cells in the table (tag, precision,
// name, kind and the four mode columns), with the substitute constants, the choices by
// sign and FLT_MAX's widening written out independently of the dispatcher.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.hpp"
#include "matherror/error_table.hpp"
#include "matherror/math_error_support.hpp"
#include "module/host_context.hpp"
#include "numeric/landmark_bits.hpp"
#include "tools/host_memory.hpp"

namespace mcn::fuzz {
namespace {

namespace me = mcn::matherror;
using me::cell;
using me::precision;

// A value of any precision: f32 in the low 32 bits of lo, f64 in lo, f80 as significand
// (lo) and sign/exponent (hi).
struct value {
  std::uint64_t lo = 0;
  std::uint16_t hi = 0;
  bool operator==(const value&) const = default;
};

std::size_t value_bytes(precision p) {
  switch (p) {
    case precision::f32:
      return 4;
    case precision::f64:
      return 8;
    case precision::f80:
      return 10;
    default:
      return 0;
  }
}
// The slot the caller provides: a long double occupies 16 bytes, 10 of them meaningful.
std::size_t slot_bytes(precision p) { return p == precision::f80 ? 16 : value_bytes(p); }

value make(precision p, std::uint32_t f32, std::uint64_t f64, std::uint16_t se, std::uint64_t sig) {
  switch (p) {
    case precision::f32:
      return {f32, 0};
    case precision::f64:
      return {f64, 0};
    default:
      return {sig, se};
  }
}

constexpr std::uint64_t X87_ONE_SIG = 0x8000'0000'0000'0000;  // explicit integer bit
constexpr std::uint64_t X87_FLT_MAX_SIG = 0xFFFF'FF00'0000'0000;
value pos_inf(precision p) {
  return make(p, 0x7F80'0000, numeric::POS_INF_BITS, 0x7FFF, X87_ONE_SIG);
}
value neg_inf(precision p) {
  return make(p, 0xFF80'0000, numeric::NEG_INF_BITS, 0xFFFF, X87_ONE_SIG);
}
// FLT_MAX = (2 - 2^-23)·2^127 widened exactly: 24 ones in the significand, exponent 127.
value pos_flt_max(precision p) {
  return make(p, 0x7F7F'FFFF, 0x47EF'FFFF'E000'0000, 0x407E, X87_FLT_MAX_SIG);
}
value neg_flt_max(precision p) {
  return make(p, 0xFF7F'FFFF, 0xC7EF'FFFF'E000'0000, 0xC07E, X87_FLT_MAX_SIG);
}
value pos_zero(precision p) { return make(p, 0, 0, 0, 0); }
value neg_zero(precision p) { return make(p, 0x8000'0000, numeric::NEG_ZERO_BITS, 0x8000, 0); }
value one(precision p) { return make(p, 0x3F80'0000, numeric::ONE_BITS, 0x3FFF, X87_ONE_SIG); }

// How an ordered comparison of v with zero comes out.
enum class sign_test { negative, positive, zero_or_nan };

sign_test compare_with_zero(precision p, value v) {
  switch (p) {
    case precision::f32: {
      const auto b = static_cast<std::uint32_t>(v.lo);
      const std::uint32_t mag = b & 0x7FFF'FFFF;
      if (mag == 0 || mag > 0x7F80'0000) return sign_test::zero_or_nan;
      return (b >> 31) != 0 ? sign_test::negative : sign_test::positive;
    }
    case precision::f64: {
      const std::uint64_t mag = v.lo & ~numeric::SIGN_MASK;
      if (mag == 0 || mag > numeric::POS_INF_BITS) return sign_test::zero_or_nan;
      return (v.lo >> 63) != 0 ? sign_test::negative : sign_test::positive;
    }
    default: {
      const std::uint16_t exponent = v.hi & 0x7FFF;
      const bool integer_bit = (v.lo >> 63) != 0;
      if (exponent == 0 && v.lo == 0) return sign_test::zero_or_nan;
      // Unnormals, pseudo-infinities and pseudo-NaNs: the processor rejects them as
      // operands, so the comparison is unordered, as with a NaN. A pseudo-denormal
      // (exponent 0, integer bit set) is a number and counts by its sign.
      if (exponent != 0 && !integer_bit) return sign_test::zero_or_nan;
      if (exponent == 0x7FFF && (v.lo << 1) != 0) return sign_test::zero_or_nan;
      return (v.hi >> 15) != 0 ? sign_test::negative : sign_test::positive;
    }
  }
}

// A substitute value.
struct substitute {
  value v;
  bool is_r = false;  // the provisional result: not stored before the hook
};

substitute just(value v) { return {v, false}; }

substitute choose(bool pick_first, value first, value second) {
  return just(pick_first ? first : second);
}

substitute evaluate(cell c, precision p, value x, value r) {
  const sign_test tx = compare_with_zero(p, x);
  const sign_test tr = compare_with_zero(p, r);
  switch (c) {
    case cell::pos_inf:
      return just(pos_inf(p));
    case cell::neg_inf:
      return just(neg_inf(p));
    case cell::pos_flt_max:
      return just(pos_flt_max(p));
    case cell::neg_flt_max:
      return just(neg_flt_max(p));
    case cell::pos_zero:
      return just(pos_zero(p));
    case cell::neg_zero:
      return just(neg_zero(p));
    case cell::one:
    case cell::store_one:
      return just(one(p));
    case cell::x:
      return just(x);
    case cell::r:
      return {r, true};
    case cell::flt_max_by_x:
      return choose(tx == sign_test::negative, neg_flt_max(p), pos_flt_max(p));
    case cell::inf_by_x:
      return choose(tx == sign_test::negative, neg_inf(p), pos_inf(p));
    case cell::zero_by_x:
      return choose(tx == sign_test::negative, neg_zero(p), pos_zero(p));
    case cell::flt_max_by_x_pos:
      return choose(tx == sign_test::positive, pos_flt_max(p), neg_flt_max(p));
    case cell::inf_by_x_pos:
      return choose(tx == sign_test::positive, pos_inf(p), neg_inf(p));
    case cell::inf_by_r:
      return choose(tr == sign_test::negative, neg_inf(p), pos_inf(p));
    case cell::dash:
      break;
  }
  fail("evaluate: dash has no value");
}

// ---------------------------------------------------------------------------------------
// Guarded pages.

constexpr unsigned char PAGE_PATTERN = 0x5A;
constexpr unsigned char SLOT_TAIL_PATTERN = 0xA5;  // bytes 10..15 of a long double slot

struct guarded_page {
  unsigned char* page = nullptr;
  std::size_t size = 0;
  void init() {
    size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* base = mmap(nullptr, 3 * size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) fail("mmap failed");
    page = static_cast<unsigned char*>(base) + size;
  }
  void protect(int prot) {
    if (mprotect(page, size, prot) != 0) fail("mprotect failed");
  }
  unsigned char* slot(precision p) { return page + size - slot_bytes(p); }
};

void store(unsigned char* slot, precision p, value v) {
  switch (p) {
    case precision::f32: {
      const auto b = static_cast<std::uint32_t>(v.lo);
      std::memcpy(slot, &b, 4);
      break;
    }
    case precision::f64:
      std::memcpy(slot, &v.lo, 8);
      break;
    default:
      std::memcpy(slot, &v.lo, 8);
      std::memcpy(slot + 8, &v.hi, 2);
      break;
  }
}

value load(const unsigned char* slot, precision p) {
  value v;
  switch (p) {
    case precision::f32: {
      std::uint32_t b;
      std::memcpy(&b, slot, 4);
      v.lo = b;
      break;
    }
    case precision::f64:
      std::memcpy(&v.lo, slot, 8);
      break;
    default:
      std::memcpy(&v.lo, slot, 8);
      std::memcpy(&v.hi, slot + 8, 2);
      break;
  }
  return v;
}

// Fills the page with the pattern and the slot with v (and a long double's tail pattern).
void lay_out(guarded_page& g, precision p, value v) {
  g.protect(PROT_READ | PROT_WRITE);
  std::memset(g.page, PAGE_PATTERN, g.size);
  unsigned char* s = g.slot(p);
  if (p == precision::f80) std::memset(s, SLOT_TAIL_PATTERN, 16);
  store(s, p, v);
}

// Every byte of the page but the value is as laid out.
void check_page(guarded_page& g, precision p, value want, const char* what, std::uint32_t tag,
                std::int32_t mode) {
  g.protect(PROT_READ | PROT_WRITE);
  const std::size_t vb = value_bytes(p);
  const unsigned char* s = g.slot(p);
  for (const unsigned char* b = g.page; b < s; ++b)
    if (*b != PAGE_PATTERN)
      fail("tag %u mode %d: %s page written %td bytes before the value", tag, mode, what, s - b);
  for (std::size_t i = vb; i < slot_bytes(p); ++i)
    if (s[i] != SLOT_TAIL_PATTERN)
      fail("tag %u mode %d: %s slot byte %zu written (only 10 are meaningful)", tag, mode, what, i);
  const value got = load(s, p);
  if (!(got == want))
    fail("tag %u mode %d: %s is 0x%04x:%016llx, want 0x%04x:%016llx", tag, mode, what, got.hi,
         static_cast<unsigned long long>(got.lo), want.hi,
         static_cast<unsigned long long>(want.lo));
}

// ---------------------------------------------------------------------------------------
// Hooks.

struct hook_record {
  int calls = 0;
  precision prec = precision::untyped;
  std::int32_t type = 0;
  const char* name = nullptr;
  value arg1, arg2, retval;
  value result_at_call;  // what the result slot held while the hook ran
  std::uint64_t r10 = 0, r11 = 0;
};

struct hook_state {
  hook_record seen;
  bool replace = false;
  value replacement;
  const unsigned char* result_slot = nullptr;
  precision result_prec = precision::untyped;
};
hook_state hooks;

template <class Record>
int record_hook(Record* rec, precision p) {
  hook_record& h = hooks.seen;
  ++h.calls;
  h.prec = p;
  h.type = rec->type;
  h.name = rec->name;
  h.arg1 = load(reinterpret_cast<const unsigned char*>(&rec->arg1), p);
  h.arg2 = load(reinterpret_cast<const unsigned char*>(&rec->arg2), p);
  h.retval = load(reinterpret_cast<const unsigned char*>(&rec->retval), p);
  if (hooks.result_slot != nullptr && hooks.result_prec == p)
    h.result_at_call = load(hooks.result_slot, p);
  if (hooks.replace) store(reinterpret_cast<unsigned char*>(&rec->retval), p, hooks.replacement);
  // The hook's answer is ignored; a non-zero one must change nothing.
  return 1;
}

// The host behind the thunk: context -> interface -> entry table, and the flags block.
int host_entry(me::record_double* rec) { return record_hook(rec, precision::f64); }
tools::host_memory host{};

void install_host() {
  host.link(reinterpret_cast<void*>(&host_entry));
  host_context = &host.context;
}

const char* precision_name(precision p) {
  switch (p) {
    case precision::f32:
      return "float";
    case precision::f64:
      return "double";
    case precision::f80:
      return "long double";
    default:
      return "none";
  }
}

}  // namespace
}  // namespace mcn::fuzz

extern "C" int matherrf(mcn::matherror::record_float* rec) {
  return mcn::fuzz::record_hook(rec, mcn::matherror::precision::f32);
}
extern "C" int matherrl(mcn::matherror::record_long_double* rec) {
  return mcn::fuzz::record_hook(rec, mcn::matherror::precision::f80);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mcn::fuzz;
  static guarded_page pages[3];
  static bool ready = false;
  if (!ready) {
    for (auto& g : pages) g.init();
    install_host();
    ready = true;
  }
  guarded_page& a1 = pages[0];
  guarded_page& a2 = pages[1];
  guarded_page& res = pages[2];

  byte_reader in(data, size);
  const std::uint8_t tag_sel = in.u8();
  const std::uint32_t raw_tag = in.u32();
  const std::uint32_t tag = (tag_sel & 0x80) != 0 ? raw_tag : raw_tag % 232;
  const std::uint8_t mode_sel = in.u8();
  constexpr std::int32_t MODES[] = {-1, 0, 1, 2, 3};
  const std::int32_t raw_mode = static_cast<std::int32_t>(in.u32());
  const std::int32_t mode = mode_sel % 6 < 5 ? MODES[mode_sel % 6] : raw_mode;
  const std::uint8_t flags = in.u8();
  const bool same_args = (flags & 1) != 0;
  hooks.replace = (flags & 2) != 0;

  const bool in_table = tag < me::TAG_COUNT;
  const me::error_row* row = in_table ? &me::error_rows[tag] : nullptr;
  // Tags without a precision never touch a value; lay them out as doubles all the same.
  const precision p =
      row != nullptr && row->prec != precision::untyped ? row->prec : precision::f64;
  auto take_value = [&] {
    value v;
    v.lo = in.u64();
    v.hi = in.take<std::uint16_t>();
    if (p == precision::f32) v = {static_cast<std::uint32_t>(v.lo), 0};
    if (p == precision::f64) v.hi = 0;
    return v;
  };
  const value x = take_value();
  const value y = same_args ? x : take_value();
  const value r = take_value();
  hooks.replacement = take_value();

  // What the row asks for in this mode.
  enum class action { nothing, raise, store, record };
  action act = action::nothing;
  std::uint32_t want_code = 0;
  substitute s = just(value{});
  if (row != nullptr && mode != -1) {
    if (mode == 3) {
      if (row->mode3.effect == me::exception_effect::raise) {
        act = action::raise;
        want_code = row->mode3.code;
      } else if (row->mode3.effect == me::exception_effect::store_zero) {
        act = action::store;
        s = just(pos_zero(p));
      }
    } else if (mode == 2) {
      if (row->mode2 != cell::dash) {
        act = action::store;
        s = evaluate(row->mode2, p, x, r);
      }
    } else {
      const cell c = mode == 0 ? row->mode0 : row->mode1;
      if (c == cell::store_one) {
        act = action::store;
        s = just(one(p));
      } else if (c != cell::dash) {
        act = action::record;
        s = evaluate(c, p, x, r);
      }
    }
  }

  lay_out(a1, p, x);
  if (!same_args) lay_out(a2, p, y);
  lay_out(res, p, r);
  // No action: nothing may even be read. A raise reads nothing and writes nothing.
  const int arg_prot = act == action::nothing || act == action::raise ? PROT_NONE : PROT_READ;
  const int res_prot = act == action::nothing ? PROT_NONE
                       : act == action::raise ? PROT_READ
                                              : PROT_READ | PROT_WRITE;
  a1.protect(arg_prot);
  if (!same_args) a2.protect(arg_prot);
  res.protect(res_prot);

  hooks.seen = {};
  hooks.result_slot = res.slot(p);
  hooks.result_prec = p;
  host.callout_flag() = 0;
  const std::int32_t saved_mode = me::lib_version_mode;
  me::lib_version_mode = mode;
  std::uint32_t got_code = 0;
  std::size_t raise_count = 0;
  {
    raise_capture raises;
    math_error_support(a1.slot(p), same_args ? a1.slot(p) : a2.slot(p), res.slot(p), tag);
    got_code = raises.first_code();
    raise_count = raises.raised().size();
  }
  me::lib_version_mode = saved_mode;
  hooks.result_slot = nullptr;

  if (raise_count != (act == action::raise ? 1u : 0u) || got_code != want_code)
    fail("tag %u mode %d: raised 0x%08x %zu times, want 0x%08x", tag, mode, got_code, raise_count,
         want_code);

  const hook_record& h = hooks.seen;
  const int want_calls = act == action::record ? 1 : 0;
  if (h.calls != want_calls)
    fail("tag %u mode %d: %d hook calls, want %d", tag, mode, h.calls, want_calls);

  // The result slot afterwards.
  value want_result = r;
  if (act == action::store) want_result = s.v;
  if (act == action::record) {
    if (h.prec != p)
      fail("tag %u mode %d: the %s hook ran for a %s tag", tag, mode, precision_name(h.prec),
           precision_name(p));
    if (h.type != static_cast<std::int32_t>(row->kind) || h.name == nullptr ||
        std::strcmp(h.name, row->name.data()) != 0)
      fail("tag %u mode %d: record type %d name \"%s\", want %d \"%s\"", tag, mode, h.type,
           h.name != nullptr ? h.name : "(null)", static_cast<int>(row->kind), row->name.data());
    if (!(h.arg1 == x) || !(h.arg2 == y))
      fail("tag %u mode %d: record arguments differ from the values behind arg1/arg2", tag, mode);
    const value chosen = s.v;
    if (!(h.retval == chosen))
      fail("tag %u mode %d: record retval 0x%04x:%016llx, want 0x%04x:%016llx", tag, mode,
           h.retval.hi, static_cast<unsigned long long>(h.retval.lo), chosen.hi,
           static_cast<unsigned long long>(chosen.lo));
    // The substitute is in the result before the hook runs, unless it is r itself.
    if (!(h.result_at_call == (s.is_r ? r : chosen)))
      fail("tag %u mode %d: result during the hook 0x%04x:%016llx, want the substitute", tag, mode,
           h.result_at_call.hi, static_cast<unsigned long long>(h.result_at_call.lo));
    if (p == precision::f64 && host.callout_flag() != MCN_CALLOUT_FLAG_SET)
      fail("tag %u mode %d: callout_flag not set by the call-out", tag, mode);
    const value after_hook = hooks.replace ? hooks.replacement : chosen;
    want_result = row->copies_back ? after_hook : (s.is_r ? r : chosen);
  }
  check_page(a1, p, x, "arg1", tag, mode);
  if (!same_args) check_page(a2, p, y, "arg2", tag, mode);
  res.protect(PROT_READ);
  check_page(res, p, want_result, "result", tag, mode);
  return 0;
}
