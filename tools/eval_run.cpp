// SPDX-License-Identifier: MIT
// mcn eval's host side: the tool is the host of its own statically linked core.
//
// The double-precision hook reaches the tool through the real host_matherr_thunk and the
// host context handed over by the handshake; the float and long-double hooks are the
// tool's own matherrf and matherrl, which this object defines in place of the defaults.
// Exceptions are recorded and continued. Everything a request does lands in `current`.
#include "tools/eval_run.hpp"

#include <bit>
#include <cstring>

#include "matherror/math_error_support.hpp"
#include "module/exports.hpp"
#include "module/host_context.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"
#include "tools/host_memory.hpp"
#include "tools/host_platform.hpp"

namespace mcn::tools::eval {
namespace {

namespace me = mcn::matherror;

constexpr std::int32_t LOAD_MODE = 3;  // lib_version_mode as the module is loaded

// What the current request has done so far, and the value its hooks write, if any.
response* current = nullptr;
const value* hook_value = nullptr;

void record_raise(std::uint32_t code) noexcept {
  if (current != nullptr && current->raise_count < MAX_RAISES)
    current->raises[current->raise_count++] = code;
}

value of_float(float f) { return {precision::f, std::bit_cast<std::uint32_t>(f), 0}; }
value of_double(double d) { return {precision::d, std::bit_cast<std::uint64_t>(d), 0}; }
value of_x87(const me::x87_extended& x) { return {precision::l, x.significand, x.sign_exponent}; }

template <class Record>
void record_hook(precision p, const Record& rec, value a1, value a2, value rv) {
  if (current == nullptr || current->hook_count >= MAX_HOOKS) return;
  hook_call& h = current->hooks[current->hook_count++];
  h.p = p;
  h.type = rec.type;
  std::size_t i = 0;
  for (; rec.name != nullptr && i < MAX_NAME && rec.name[i] != '\0'; ++i) {
    const char c = rec.name[i];
    h.name[i] = c > ' ' && c <= '~' && c != ',' ? c : '?';
  }
  h.name[i] = '\0';
  h.arg1 = a1;
  h.arg2 = a2;
  h.retval = rv;
}

// The entry in the third slot of the tool's host entry table: the thunk jumps here with
// the dispatcher's record as the first argument.
int host_callout_entry(me::record_double* rec) {
  record_hook(precision::d, *rec, of_double(rec->arg1), of_double(rec->arg2),
              of_double(rec->retval));
  if (hook_value != nullptr && hook_value->p == precision::d)
    rec->retval = std::bit_cast<double>(hook_value->bits);
  return 1;
}

tools::host_memory host{};

bool prepared = false;

// Values go into 16-byte slots, whatever the precision: a tag whose own precision is wider
// than the request's then reads zeros, never beyond the slot.
struct alignas(16) slot {
  unsigned char bytes[16];
};

slot to_slot(const value& v) {
  slot s{};
  switch (v.p) {
    case precision::f: {
      const auto b = static_cast<std::uint32_t>(v.bits);
      std::memcpy(s.bytes, &b, sizeof b);
      break;
    }
    case precision::d:
      std::memcpy(s.bytes, &v.bits, sizeof v.bits);
      break;
    case precision::l:
      std::memcpy(s.bytes, &v.bits, sizeof v.bits);
      std::memcpy(s.bytes + sizeof v.bits, &v.sign_exponent, sizeof v.sign_exponent);
      break;
  }
  return s;
}

value from_slot(const slot& s, precision p) {
  value v{p, 0, 0};
  switch (p) {
    case precision::f: {
      std::uint32_t b;
      std::memcpy(&b, s.bytes, sizeof b);
      v.bits = b;
      break;
    }
    case precision::d:
      std::memcpy(&v.bits, s.bytes, sizeof v.bits);
      break;
    case precision::l:
      std::memcpy(&v.bits, s.bytes, sizeof v.bits);
      std::memcpy(&v.sign_exponent, s.bytes + sizeof v.bits, sizeof v.sign_exponent);
      break;
  }
  return v;
}

double as_double(const value& v) { return std::bit_cast<double>(v.bits); }

constexpr std::string_view RESULT_PREFIX = "result=0x";
constexpr std::size_t RESULT_DIGITS = 16;

}  // namespace

void prepare() noexcept {
  if (prepared) return;
  prepared = true;
  host.link(reinterpret_cast<void*>(&host_callout_entry));
  mcn_main(&host.context, 0);
  install_raise_recorder(&record_raise);
}

void reset_mode() noexcept { me::lib_version_mode = LOAD_MODE; }

void evaluate(const request& q, response& resp) noexcept {
  prepare();
  resp.result = {};
  resp.raise_count = 0;
  resp.hook_count = 0;
  current = &resp;
  hook_value = q.has_v ? &q.v : nullptr;
  switch (q.cmd) {
    case command::mode:
      me::lib_version_mode = q.mode;
      break;
    case command::power:
      resp.result = of_double(numeric::power(as_double(q.x), as_double(q.y)));
      break;
    case command::exp_guarded:
      resp.result = of_double(numeric::exp_guarded(as_double(q.x)));
      break;
    case command::scale_by_pow2:
      resp.result = of_double(numeric::scale_by_pow2(as_double(q.x), q.n));
      break;
    case command::log:
      resp.result = of_double(numeric::log(as_double(q.x)));
      break;
    case command::error: {
      const slot a1 = to_slot(q.x), a2 = to_slot(q.y);
      slot r = to_slot(q.r);
      math_error_support(a1.bytes, a2.bytes, r.bytes, q.tag);
      resp.result = from_slot(r, q.p);
      break;
    }
  }
  current = nullptr;
  hook_value = nullptr;
}

char* out_buffer::reserve(std::size_t n) {
  if (capacity_ - size_ < n) {
    std::size_t grown = capacity_ == 0 ? std::size_t{1} << 16 : capacity_ * 2;
    while (grown - size_ < n) grown *= 2;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = grown;
  }
  return data_.get() + size_;
}

void out_buffer::append(std::string_view s) {
  char* at = reserve(s.size());
  std::memcpy(at, s.data(), s.size());
  size_ += s.size();
}

session::session(bool pretty)
    : pretty_(pretty), batches_(!pretty && numeric::fpenv::mode_bits() == 0) {}

void session::answer(std::string_view line, out_buffer& out) {
  const parsed p = parse_line(line);
  if (p.status == line_status::malformed) return malformed(p, line, out);
  if (p.status == line_status::nothing || p.req.cmd == command::mode) {
    if (p.status == line_status::request) evaluate(p.req, response_);
    // Comments are shown as the walk-through's commentary.
    if (pretty_) out.commit(format_shown_line(line, out.reserve(MAX_OUTPUT)));
    return;
  }
  if (batches_) {
    const double x = as_double(p.req.x), y = as_double(p.req.y);
    // Only what cannot raise or report goes into a batch: its answer is its result alone.
    if (p.req.cmd == command::power && !numeric::power_raises(x, y))
      return defer(*powers_, x, y, out);
    if (p.req.cmd == command::log && !p.req.has_v && !numeric::log_reports(x))
      return defer(*logs_, x, 0.0, out);
  }
  evaluate(p.req, response_);
  out.commit(format_response(response_, pretty_, line, out.reserve(MAX_OUTPUT)));
}

void session::malformed(const parsed& p, std::string_view line, out_buffer& out) {
  any_malformed_ = true;
  out.commit(format_malformed(p, pretty_, line, out.reserve(MAX_OUTPUT), line_number_));
  // The note is the answer's reason, after "error: ".
  char answer[MAX_OUTPUT];
  const char* const end = format_malformed(p, false, line, answer);
  constexpr std::string_view ERROR_PREFIX = "error: ";
  notes_ += std::to_string(line_number_) + ": ";
  notes_.append(std::string_view(answer + ERROR_PREFIX.size(), end));
}

void session::follow_blanks(std::string_view piece, bool at_newline) {
  if (overlong_ != overlong::blank) return;
  if (pending_cr_ && !piece.empty()) overlong_ = overlong::other;  // that CR was mid-line
  pending_cr_ = false;
  for (std::size_t i = 0; i < piece.size() && overlong_ == overlong::blank; ++i) {
    const char c = piece[i];
    if (c == ' ' || c == '\t') continue;
    if (c == '\r' && i + 1 == piece.size()) {
      pending_cr_ = !at_newline;  // before the newline it is ignored
      continue;
    }
    overlong_ = overlong::other;
  }
}

void session::defer(batch& b, double x, double y, out_buffer& out) {
  // The answer is result=0x<16 digits> and nothing more; the digits come with the batch.
  char* at = out.reserve(RESULT_PREFIX.size() + RESULT_DIGITS + 1);
  std::memcpy(at, RESULT_PREFIX.data(), RESULT_PREFIX.size());
  b.at[b.count] = out.view().size() + RESULT_PREFIX.size();
  b.x[b.count] = x;
  b.y[b.count] = y;
  at += RESULT_PREFIX.size() + RESULT_DIGITS;
  *at++ = '\n';
  out.commit(at);
  if (++b.count == BATCH) flush(out);
}

void session::flush(out_buffer& out) {
  if (powers_->count == 0 && logs_->count == 0) return;
  prepare();
  numeric::power_array(powers_->x, powers_->y, powers_->result, powers_->count);
  numeric::log_array(logs_->x, logs_->result, logs_->count);
  char* base = out.data();
  for (batch* b : {powers_.get(), logs_.get()}) {
    for (std::size_t i = 0; i < b->count; ++i) {
      char digits[2 + RESULT_DIGITS];
      format_value(of_double(b->result[i]), digits);
      std::memcpy(base + b->at[i], digits + 2, RESULT_DIGITS);
    }
    b->count = 0;
  }
}

void session::feed(std::string_view bytes, out_buffer& out) {
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    const bool at_newline = nl != std::string_view::npos;
    const std::string_view piece = bytes.substr(0, nl);
    // A CR that ends what has arrived may be the one before the newline, which is no part
    // of the line: it does not count toward the limit.
    const char last = !piece.empty() ? piece.back() : !carry_.empty() ? carry_.back() : '\0';
    if (overlong_ == overlong::no &&
        carry_.size() + piece.size() - (last == '\r' ? 1 : 0) > MAX_LINE) {
      // Too long: remember whether it is a comment or blanks so far and, for the pretty
      // form, its start; drop the rest as it arrives.
      const std::size_t kept = MAX_LINE + 1 - carry_.size();
      carry_.append(piece.substr(0, kept));
      const std::size_t first = carry_.find_first_not_of(" \t");
      overlong_ = first == std::string::npos ? overlong::blank
                  : carry_[first] == '#'     ? overlong::comment
                                             : overlong::other;
      follow_blanks(piece.substr(kept), at_newline);
      carry_.resize(pretty_ ? MAX_LINE : 0);
    } else if (overlong_ != overlong::no) {
      follow_blanks(piece, at_newline);
    }
    if (!at_newline) {
      if (overlong_ == overlong::no) carry_.append(piece);
      break;
    }
    ++line_number_;
    if (overlong_ != overlong::no) {
      if (overlong_ == overlong::other) {
        parsed p;
        p.status = line_status::malformed;
        p.reason = "line too long";
        malformed(p, carry_, out);
      }
      carry_.clear();
      overlong_ = overlong::no;
      pending_cr_ = false;
    } else if (carry_.empty()) {
      answer(piece, out);
    } else {
      carry_.append(piece);
      answer(carry_, out);
      carry_.clear();
    }
    bytes.remove_prefix(nl + 1);
  }
  flush(out);
}

void session::finish(out_buffer& out) {
  if (overlong_ != overlong::no || !carry_.empty()) feed("\n", out);
  line_number_ = 0;
}

bool evaluate_text(std::string_view text, bool pretty, std::string& out) {
  session s(pretty);
  out_buffer buffer;
  s.feed(text, buffer);
  s.finish(buffer);
  out.assign(buffer.view());
  return !s.any_malformed();
}

}  // namespace mcn::tools::eval

// The tool's float and long-double hooks, in place of the math runtime's defaults: each
// records the call and, when the request gives a value, writes it into retval.
extern "C" int matherrf(mcn::matherror::record_float* rec) {
  using namespace mcn::tools::eval;
  record_hook(precision::f, *rec, of_float(rec->arg1), of_float(rec->arg2), of_float(rec->retval));
  if (hook_value != nullptr && hook_value->p == precision::f)
    rec->retval = std::bit_cast<float>(static_cast<std::uint32_t>(hook_value->bits));
  return 1;
}

extern "C" int matherrl(mcn::matherror::record_long_double* rec) {
  using namespace mcn::tools::eval;
  record_hook(precision::l, *rec, of_x87(rec->arg1), of_x87(rec->arg2), of_x87(rec->retval));
  if (hook_value != nullptr && hook_value->p == precision::l)
    rec->retval = {hook_value->bits, hook_value->sign_exponent};
  return 1;
}
