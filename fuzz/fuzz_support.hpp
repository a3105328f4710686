// Shared pieces of the fuzz targets: reading operands from the fuzzer's bytes and reporting a
// broken property. MPFR references, the ulp meter and the recorder of raised exceptions come
// from the testing support library.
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
#include "tests/support/mpfr_reference.hpp"
#include "tests/support/raise_capture.hpp"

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

using test::raise_capture;

}  // namespace mcn::fuzz
