// SPDX-License-Identifier: MIT
// mcn eval: runs parsed requests against the statically linked core and splits a byte
// stream into answered lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tools/eval_protocol.hpp"

namespace mcn::tools::eval {

// Makes the linked core ready: the handshake with the tool's own host context, whose
// call-out entry records the double-precision hook calls, and the handler that records and
// continues the module's exceptions. Idempotent; evaluate() calls it.
void prepare() noexcept;

// Puts lib_version_mode back to its load value, 3.
void reset_mode() noexcept;

// Runs one request (a mode request only sets the mode) and reports what it did in `resp`,
// whose result and counts it sets first; entries past the counts keep what they held, so
// a caller that runs many requests reuses one response without clearing it each time.
void evaluate(const request& q, response& resp) noexcept;

// A growing output buffer that the formatters write into directly.
class out_buffer {
 public:
  // Room for `n` more bytes at the returned address; commit() says how many were used.
  char* reserve(std::size_t n);
  void commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void append(std::string_view s);
  std::string_view view() const { return {data_.get(), size_}; }
  // What has been committed, for filling in room left earlier.
  char* data() { return data_.get(); }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Splits input into lines however it arrives, answers each complete line before feed()
// returns, and turns a line longer than MAX_LINE into one malformed line without keeping it.
//
// Power requests that cannot raise, and log requests without V whose argument gets its
// logarithm without an error report, are answered together through power_array and
// log_array: each one's answer is written in its place with room for the result, which the
// batch fills in before feed() returns. Such a request has no effect but its result (no
// raise, no hook, no use of the mode), so computing it after the lines that follow it
// changes nothing they see. A session started in floating-point modes other than the
// default ones (mcn eval --fp-env) batches nothing: every request is one call in those modes,
// as a caller makes it, and the batching rules are the default modes' (power_raises).
class session {
 public:
  explicit session(bool pretty);
  void feed(std::string_view bytes, out_buffer& out);
  // Answers a last line that has no newline, and counts lines from 1 again for the next
  // input.
  void finish(out_buffer& out);
  bool any_malformed() const { return any_malformed_; }

  // The malformed lines answered since the last take_notes(), each as "<line>: <reason>"
  // and a newline, for a person to read beside the input's name.
  std::string take_notes() { return std::exchange(notes_, {}); }

 private:
  // Enough for the array routines' widest loops to run many times over; it bounds the
  // memory a session holds, not how much input one feed() may take.
  static constexpr std::size_t BATCH = 512;
  struct batch {
    double x[BATCH], y[BATCH], result[BATCH];
    std::size_t at[BATCH];  // where each result's hex digits go in the output
    std::size_t count = 0;
  };

  void answer(std::string_view line, out_buffer& out);
  // Answers a malformed line and notes it with its number.
  void malformed(const parsed& p, std::string_view line, out_buffer& out);
  // Follows the part of an overlong line that is not kept: whether it is still blanks.
  void follow_blanks(std::string_view piece, bool at_newline);
  // Writes the answer with room for its digits and queues x (and y) in `b`.
  void defer(batch& b, double x, double y, out_buffer& out);
  void flush(out_buffer& out);

  std::unique_ptr<batch> powers_ = std::make_unique<batch>();
  std::unique_ptr<batch> logs_ = std::make_unique<batch>();
  response response_;  // what the current request did

  bool pretty_;
  bool batches_;  // the default floating-point modes, and not pretty
  bool any_malformed_ = false;
  // What a line already known to be too long is: a comment or blanks so far are dropped
  // silently, like short ones; anything else is answered as too long.
  enum class overlong : unsigned char { no, comment, blank, other };
  overlong overlong_ = overlong::no;
  bool pending_cr_ = false;      // a blank overlong line's last byte so far was a CR
  std::string carry_;            // the start of a line whose end has not arrived
  std::size_t line_number_ = 0;  // of the line being answered, from 1 in each input
  std::string notes_;
};

// The whole of `text` through one session; true when no line was malformed.
bool evaluate_text(std::string_view text, bool pretty, std::string& out);

}  // namespace mcn::tools::eval
