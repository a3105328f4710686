// SPDX-License-Identifier: MIT
// How many double additions, multiplications, divisions and fused multiply-adds the vector
// kernels issue per lane on their main paths, counted by running the kernels' own code over
// an instruction set that executes nothing and counts each operation as it is issued. The
// counts follow the kernels whenever they change: no figure is written down by hand.
#include "bench/compare_counts.hpp"

#include <cstddef>
#include <cstdint>

#include "numeric/log_array_kernel.hpp"
#include "numeric/power_array_kernel.hpp"

namespace mcn::bench {
namespace {

op_counts counted{};

// One lane that holds no value: every operation of either kernel's vocabulary is accepted
// and the arithmetic ones are counted. The bit operations, comparisons, blends, shifts,
// conversions and lookups cost issue slots too, but no floating-point adder, multiplier or
// divider, and the floor is about those.
struct lane {};

template <bool MASKED>
struct counting_ops {
  using vd = lane;
  using vi = lane;
  using mask = lane;
  static constexpr std::size_t WIDTH = 1;
  static constexpr bool MASKED_STEPS = MASKED;

  static vd set1(double) { return {}; }
  static vi set1_64(std::uint64_t) { return {}; }
  static vi as_int(vd) { return {}; }
  static vd as_double(vi) { return {}; }
  static vd add(vd, vd) { return ++counted.add, vd{}; }
  static vd sub(vd, vd) { return ++counted.add, vd{}; }
  static vd mul(vd, vd) { return ++counted.mul, vd{}; }
  static vd div(vd, vd) { return ++counted.div, vd{}; }
  // The masked form of the addition is an addition all the same.
  static vd add_where(mask, vd, vd) { return ++counted.add, vd{}; }
  static vd and_(vd, vd) { return {}; }
  static vd or_(vd, vd) { return {}; }
  static vd xor_(vd, vd) { return {}; }
  static vi add64(vi, vi) { return {}; }
  static vi sub64(vi, vi) { return {}; }
  static vi and64(vi, vi) { return {}; }
  static vi or64(vi, vi) { return {}; }
  static vi xor64(vi, vi) { return {}; }
  template <int S>
  static vi shr64(vi) {
    return {};
  }
  template <int S>
  static vi shl64(vi) {
    return {};
  }
  static vd truncate(vd) { return {}; }
  static vd mantissa(vd) { return {}; }
  static vd exponent(vd) { return {}; }
  static vd select(mask, vd, vd) { return {}; }
  static vd keep(mask, vd) { return {}; }
  static mask cmp_eq(vd, vd) { return {}; }
  static mask cmp_lt(vd, vd) { return {}; }
  static mask cmp_le(vd, vd) { return {}; }
  static mask cmp_gt(vd, vd) { return {}; }
  static mask cmp_ge(vd, vd) { return {}; }
  static mask mask_and(mask, mask) { return {}; }
  static mask mask_andnot(mask, mask) { return {}; }
  static unsigned lane_bits(mask) { return 0; }
  static vi mask_int(mask) { return {}; }
  static void rows(const double* const (&)[WIDTH], vd&, vd&, vd&) {}
};
// The same with fused multiply-adds, which the log kernel uses where an instruction set has
// them.
struct fused_counting_ops : counting_ops<false> {
  static vd fma(vd, vd, vd) { return ++counted.fma, vd{}; }
};

template <class F>
op_counts count(F run) {
  counted = {};
  run();
  return counted;
}

}  // namespace

op_counts power_general_counts(bool masked) {
  using namespace numeric::kernel;
  return masked ? count([] {
    using O = with_pattern_steps<counting_ops<true>>;
    served_lanes<O>({}, {});
    general_path<O>({}, {});
  })
                : count([] {
                    using O = with_pattern_steps<counting_ops<false>>;
                    served_lanes<O>({}, {});
                    general_path<O>({}, {});
                  });
}

op_counts log_quick_counts(bool fused) {
  using namespace numeric::log_kernel;
  unsigned done = 0;
  lane yl, k;
  const double argument = 1.0;  // the table rows are found from the argument in memory
  return fused ? count([&] { log_lanes<fused_counting_ops, false>({}, done, yl, k, &argument); })
               : count([&] { log_lanes<counting_ops<false>, false>({}, done, yl, k, &argument); });
}

}  // namespace mcn::bench
