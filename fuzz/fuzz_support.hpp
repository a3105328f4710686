// SPDX-License-Identifier: MIT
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
#include <utility>
#include <vector>

#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "support/mpfr_reference.hpp"
#include "support/raise_capture.hpp"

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

// The caller's environments a target tries beside the default one: FTZ, DAZ, both, and each
// directed rounding. An input whose selector (any of its words) falls on one of them runs
// there too, so that about half of the inputs do.
inline constexpr std::uint32_t OTHER_MODES[] = {
    numeric::fpenv::MXCSR_FTZ,
    numeric::fpenv::MXCSR_DAZ,
    numeric::fpenv::MXCSR_FTZ | numeric::fpenv::MXCSR_DAZ,
    numeric::fpenv::MXCSR_DOWNWARD,
    numeric::fpenv::MXCSR_UPWARD,
    numeric::fpenv::MXCSR_TOWARD_ZERO,
    numeric::fpenv::MXCSR_UPWARD | numeric::fpenv::MXCSR_FTZ | numeric::fpenv::MXCSR_DAZ,
};
inline constexpr std::size_t MODE_CHOICES = 2 * (sizeof OTHER_MODES / sizeof OTHER_MODES[0]);

// What a call leaves behind in an environment: the result bits, the status flags, the control
// bits and the raises.
struct in_modes_outcome {
  std::vector<std::uint64_t> bits;
  std::uint32_t flags, control;
  std::vector<std::uint32_t> raised;
};

template <class Call>
in_modes_outcome run_in_modes(std::uint32_t modes, Call call) {
  namespace e = numeric::fpenv;
  raise_capture raises;
  e::write_mxcsr(e::MXCSR_DEFAULT | modes);
  std::vector<std::uint64_t> result = call();
  const std::uint32_t after = e::read_mxcsr();
  e::write_mxcsr(e::MXCSR_DEFAULT);
  return {std::move(result), after & e::MXCSR_FLAGS, after & ~e::MXCSR_FLAGS, raises.codes()};
}

// For a selector that picks one of OTHER_MODES: call() there must give what it gives in the
// default environment, bits, flags and raises, and hand back the control bits it found.
// `what` names the call in the failure message.
template <class Call>
void check_in_other_modes(std::uint64_t selector, const char* what, Call call) {
  const std::size_t pick = static_cast<std::size_t>(selector % MODE_CHOICES);
  if (pick >= MODE_CHOICES / 2) return;
  const std::uint32_t modes = OTHER_MODES[pick];
  const in_modes_outcome want = run_in_modes(0, call);
  const in_modes_outcome got = run_in_modes(modes, call);
  std::size_t differs = want.bits.size();
  for (std::size_t i = 0; i < want.bits.size() && i < got.bits.size(); ++i)
    if (got.bits[i] != want.bits[i]) {
      differs = i;
      break;
    }
  if (differs < want.bits.size())
    fail("%s under MXCSR modes 0x%04x: element %zu is 0x%016llx, 0x%016llx by default", what, modes,
         differs, static_cast<unsigned long long>(got.bits[differs]),
         static_cast<unsigned long long>(want.bits[differs]));
  if (got.flags != want.flags)
    fail("%s under MXCSR modes 0x%04x: status flags 0x%02x, 0x%02x by default", what, modes,
         got.flags, want.flags);
  if (got.control != (numeric::fpenv::MXCSR_DEFAULT | modes))
    fail("%s under MXCSR modes 0x%04x: control bits 0x%04x afterwards", what, modes, got.control);
  if (got.raised != want.raised)
    fail("%s under MXCSR modes 0x%04x: %zu raises, %zu by default", what, modes, got.raised.size(),
         want.raised.size());
}

}  // namespace mcn::fuzz
