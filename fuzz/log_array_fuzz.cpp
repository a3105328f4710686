// SPDX-License-Identifier: MIT
// Fuzz target: log_array, every variant the processor runs, against a loop over the scalar
// log: the same bits in every element and the same raised codes in the same order.
//
// Input: a placement byte, a shaping byte, then arguments of 8 bytes each. They go into an
// array of ordinary arguments that the vector code serves, starting at the placement (0 to
// 63), so that a few fuzzed ones land in every lane of every vector of the widest group and
// beside lanes of every kind; the array runs on a little past them so that the tail paths
// see them too. The shaping byte steers raw bits towards the lanes the vector code
// computes: bit 0 clears the sign, bit 1 puts the argument into [0.5, 2) (the last fraction
// bit picks the binade; near 1 nothing cancels), bit 2 makes it subnormal.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "support/array_variants.hpp"

namespace mcn::fuzz {
namespace {

using array_fn = void (*)(const double*, double*, std::size_t) noexcept;

constexpr std::size_t WIDEST_GROUP = 64;  // eight vectors of eight lanes
constexpr std::size_t MAX_ARGUMENTS = 64;
constexpr double FILLER = 2.5;  // an argument the vector code serves

double shape(std::uint8_t how, double x) {
  constexpr std::uint64_t HALF_BITS = 0x3FE0'0000'0000'0000;   // 0.5
  constexpr std::uint64_t BINADE_BIT = 0x0010'0000'0000'0000;  // 0.5 -> 1
  std::uint64_t b = bits(x);
  if ((how & 1) != 0) b &= ~numeric::SIGN_MASK;
  if ((how & 2) != 0)
    b = (b & (numeric::SIGN_MASK | numeric::FRACTION_MASK)) | HALF_BITS |
        ((b & 1) == 0 ? 0 : BINADE_BIT);
  if ((how & 4) != 0) b &= numeric::SIGN_MASK | numeric::FRACTION_MASK;
  return from_bits(b);
}

using variant = mcn::test::array_variant<array_fn>;

}  // namespace
}  // namespace mcn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mcn::fuzz;
  namespace numeric = mcn::numeric;
  byte_reader in(data, size);
  const std::size_t place = in.u8() % WIDEST_GROUP;
  const std::uint8_t how = in.u8();
  std::vector<double> x(place, FILLER);
  for (std::size_t i = 0; i < MAX_ARGUMENTS && !in.empty(); ++i) x.push_back(shape(how, in.f64()));
  // A little past the fuzzed arguments, so that they also reach the partial last vector.
  for (std::size_t i = 0; i < place % 11; ++i) x.push_back(FILLER);

  raise_capture raises;
  std::vector<double> want(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) want[i] = numeric::log(x[i]);
  const std::vector<std::uint32_t> want_raised = raises.codes();

  static const std::vector<variant> variants =
      mcn::test::dispatched_first("log_array", numeric::log_array, mcn::test::log_array_variants());
  std::vector<double> got(x.size());
  for (const variant& v : variants) {
    if (!v.runs_here) continue;
    raises.clear();
    v.run(x.data(), got.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      if (bits(got[i]) != bits(want[i]))
        fail("%s: [%zu of %zu] log(0x%016llx): got 0x%016llx, want 0x%016llx", v.name, i, x.size(),
             static_cast<unsigned long long>(bits(x[i])),
             static_cast<unsigned long long>(bits(got[i])),
             static_cast<unsigned long long>(bits(want[i])));
    if (raises.codes() != want_raised)
      fail("%s: raised %zu codes, the scalar loop %zu (or in another order)", v.name,
           raises.codes().size(), want_raised.size());
  }
  // The chosen variant and each one through the environment guard, in another environment.
  const std::uint64_t selector = size + (x.empty() ? 0 : bits(x.back()));
  for (const variant& v : variants) {
    if (!v.runs_here) continue;
    check_in_other_modes(selector, v.name, [&] {
      std::vector<double> out(x.size());
      if (v.run == numeric::log_array)  // guards itself
        numeric::log_array(x.data(), out.data(), x.size());
      else
        numeric::detail::log_array_in_modes(v.run, x.data(), out.data(), x.size());
      std::vector<std::uint64_t> b;
      for (double r : out) b.push_back(bits(r));
      return b;
    });
  }
  return 0;
}
