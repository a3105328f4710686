// Shared pieces of the fuzz targets: reading operands from the fuzzer's bytes, recording the
// exceptions the module raises, and reporting a broken property. MPFR references and the ulp
// meter come from the testing support library.
//
// A target checks properties and calls fail() when one breaks: it prints the operands in hex
// (so the line can go straight into a test table) and aborts, which libFuzzer reports as a
// crash and saves the input for; the replay runner stops with the same message.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "numeric/double_bits.hpp"
#include "platform/exception_handler.hpp"
#include "tests/support/mpfr_reference.hpp"

namespace mcn::fuzz {

// Reads fixed-width little-endian values from the front of the input; missing bytes are 0,
// so every input, the empty one included, decodes to something.
class byte_reader {
 public:
  byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <class T>
  T take() {
    std::uint8_t raw[sizeof(T)] = {};
    for (std::size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) raw[i] = data_[pos_++];
    T v;
    std::memcpy(&v, raw, sizeof v);
    return v;
  }
  std::uint64_t u64() { return take<std::uint64_t>(); }
  std::uint32_t u32() { return take<std::uint32_t>(); }
  std::uint8_t u8() { return take<std::uint8_t>(); }
  double f64() { return std::bit_cast<double>(u64()); }
  bool empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

using numeric::bits;
using numeric::from_bits;
using test::ulp_meter;

[[noreturn]] inline void fail(const char* format, ...) {
  std::fputs("fuzz property broken: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

// Records the codes raised on this thread and continues every raise, as a host's continuing
// vectored handler would.
class raise_log {
 public:
  raise_log() {
    platform::set_exception_handler(&record);
    current() = this;
  }
  ~raise_log() { current() = nullptr; }
  raise_log(const raise_log&) = delete;
  raise_log& operator=(const raise_log&) = delete;

  void clear() { count_ = 0; }
  std::size_t count() const { return count_; }
  // The first code raised, or 0 when nothing was raised.
  std::uint32_t first() const { return count_ > 0 ? first_ : 0; }

 private:
  static raise_log*& current() {
    static thread_local raise_log* log = nullptr;
    return log;
  }
  static platform::exception_disposition record(std::uint32_t code) noexcept {
    if (raise_log* log = current()) {
      if (log->count_++ == 0) log->first_ = code;
    }
    return platform::exception_disposition::continue_execution;
  }
  std::size_t count_ = 0;
  std::uint32_t first_ = 0;
};

}  // namespace mcn::fuzz
