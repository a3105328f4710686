// SPDX-License-Identifier: MIT
// Fuzz target: log on arbitrary bit patterns, in the load mode of the error support.
//
// Input: x (8 bytes). A positive x, subnormals included, must give MPFR's correctly rounded
// logarithm to the bit, +infinity gives +infinity, a NaN comes back quieted without a
// raise. ±0 reports tag 2 and a negative x (-infinity included) tag 3; in exception mode
// those raise 0xC000008E and 0xC0000093 once each and the provisional -infinity or default
// NaN comes back.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log.hpp"
#include "platform/raise.hpp"

namespace mcn::fuzz {
namespace {

using numeric::INDEFINITE_BITS;
using numeric::NEG_INF_BITS;
using numeric::POS_INF_BITS;
using numeric::QUIET_BIT;
using numeric::SIGN_MASK;

}  // namespace
}  // namespace mcn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mcn::fuzz;
  byte_reader in(data, size);
  const double x = in.f64();
  const std::uint64_t xb = bits(x);
  const std::uint64_t mag = xb & ~SIGN_MASK;

  std::uint64_t want;
  std::uint32_t want_code = 0;
  if (mag > POS_INF_BITS) {
    want = xb | QUIET_BIT;
  } else if (mag == 0) {
    want = NEG_INF_BITS;
    want_code = mcn::platform::EXC_FLT_DIVIDE_BY_ZERO;
  } else if ((xb & SIGN_MASK) != 0) {
    want = INDEFINITE_BITS;
    want_code = mcn::platform::EXC_FLT_UNDERFLOW;
  } else {
    want = bits(mcn::test::mpfr_log_rn(x));  // +infinity included
  }

  raise_capture raises;
  const double got = mcn::numeric::log(x);
  if (raises.raised().size() != (want_code != 0 ? 1u : 0u) || raises.first_code() != want_code)
    fail("log(0x%016llx): raised 0x%08x %zu times, want 0x%08x",
         static_cast<unsigned long long>(xb), raises.first_code(), raises.raised().size(),
         want_code);
  if (bits(got) != want)
    fail("log(0x%016llx): got 0x%016llx, want 0x%016llx", static_cast<unsigned long long>(xb),
         static_cast<unsigned long long>(bits(got)), static_cast<unsigned long long>(want));
  char what[32];
  std::snprintf(what, sizeof what, "log(0x%016llx)", static_cast<unsigned long long>(xb));
  check_in_other_modes(xb ^ xb >> 29, what,
                       [=] { return std::vector<std::uint64_t>{bits(mcn::numeric::log(x))}; });
  return 0;
}
