// SPDX-License-Identifier: MIT
// Fuzz target: power_array, every variant the processor runs, against a loop over the scalar
// power: the same bits in every element and the same raised codes in the same order.
//
// Input: a placement byte, a shaping byte, then (x, y) pairs of 8 bytes each. The pairs go
// into an array of ordinary pairs that the vector code serves, starting at the placement
// (0 to 63), so that a few fuzzed pairs land in every lane of every vector of the widest
// group and beside lanes of every kind; the array runs on a little past them so that the
// tail paths see them too. The shaping byte steers raw bits towards the lanes the vector
// code computes: bit 0 clears the sign of x, bit 1 gives y a short value with a fraction,
// bit 2 puts x into [1, 2).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"
#include "support/array_variants.hpp"

namespace mcn::fuzz {
namespace {

using array_fn = void (*)(const double*, const double*, double*, std::size_t) noexcept;

constexpr std::size_t WIDEST_GROUP = 64;  // eight vectors of eight lanes
constexpr std::size_t MAX_PAIRS = 64;
constexpr double FILLER_X = 2.5;  // a pair the vector code serves
constexpr double FILLER_Y = 1.25;

void shape(std::uint8_t how, double& x, double& y) {
  constexpr std::uint64_t SIGN = numeric::SIGN_MASK;
  constexpr std::uint64_t LOW16 = 0xFFFF;
  constexpr double TWO32 = 0x1p32;
  if ((how & 1) != 0) x = from_bits(bits(x) & ~SIGN);
  if ((how & 2) != 0) {
    const auto whole = static_cast<std::int16_t>(bits(y) & LOW16);
    y = static_cast<double>(whole) + static_cast<double>(bits(y) >> 32) / TWO32;
  }
  if ((how & 4) != 0) x = from_bits((bits(x) & numeric::FRACTION_MASK) | bits(1.0));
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
  std::vector<double> x(place, FILLER_X), y(place, FILLER_Y);
  for (std::size_t i = 0; i < MAX_PAIRS && !in.empty(); ++i) {
    double a = in.f64();
    double b = in.f64();
    shape(how, a, b);
    x.push_back(a);
    y.push_back(b);
  }
  // A little past the fuzzed pairs, so that they also reach the partial last vector.
  for (std::size_t i = 0; i < place % 11; ++i) {
    x.push_back(FILLER_X);
    y.push_back(FILLER_Y);
  }

  raise_capture raises;
  std::vector<double> want(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) want[i] = numeric::power(x[i], y[i]);
  const std::vector<std::uint32_t> want_raised = raises.codes();

  static const std::vector<variant> variants = mcn::test::dispatched_first(
      "power_array", numeric::power_array, mcn::test::power_array_variants());
  std::vector<double> got(x.size());
  for (const variant& v : variants) {
    if (!v.runs_here) continue;
    raises.clear();
    v.run(x.data(), y.data(), got.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      if (bits(got[i]) != bits(want[i]))
        fail("%s: [%zu of %zu] power(0x%016llx, 0x%016llx): got 0x%016llx, want 0x%016llx", v.name,
             i, x.size(), static_cast<unsigned long long>(bits(x[i])),
             static_cast<unsigned long long>(bits(y[i])),
             static_cast<unsigned long long>(bits(got[i])),
             static_cast<unsigned long long>(bits(want[i])));
    if (raises.codes() != want_raised)
      fail("%s: raised %zu codes, the scalar loop %zu (or in another order)", v.name,
           raises.codes().size(), want_raised.size());
  }
  // The chosen variant and each one through the environment guard, in another environment.
  const std::uint64_t selector = size + (x.empty() ? 0 : bits(x.back()) ^ bits(y.back()));
  for (const variant& v : variants) {
    if (!v.runs_here) continue;
    check_in_other_modes(selector, v.name, [&] {
      std::vector<double> out(x.size());
      if (v.run == numeric::power_array)  // guards itself
        numeric::power_array(x.data(), y.data(), out.data(), x.size());
      else
        numeric::detail::power_array_in_modes(v.run, x.data(), y.data(), out.data(), x.size());
      std::vector<std::uint64_t> b;
      for (double r : out) b.push_back(bits(r));
      return b;
    });
  }
  return 0;
}
