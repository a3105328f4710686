// SPDX-License-Identifier: MIT
// The Gappa models of the fast stages against the code: each model's operations, written as
// C++ from the model file itself (proofs/log/model_to_cpp.py) and evaluated as the model
// states them (each rounding once, of an exact value, the rest exact; MPFR), give the
// stage's yh and yl bit for bit, on a million arguments per stage across every case of the
// proofs: every binade, the subnormals, every bucket with k = 0 and the buckets next to 1;
// and the vector lanes of log_array give the yh and yl of the quick stage they run.
// So the model each proof rests on is the arithmetic the code performs. The last two tests
// show that the comparison catches a model with one rounding dropped and a stage with two
// additions re-associated.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numeric/cpu_features.hpp"
#include "numeric/log_positive.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"
#include "support/random.hpp"
#include "tests/numeric/log_arguments.hpp"
#include "tests/numeric/log_lane_sums.hpp"

namespace {

namespace d = mcn::numeric::detail;
namespace t = d::log_table;

// What the driver of the proofs hands each model: k, the row's t_hi and t_mid, and z.
struct model_inputs {
  double k, th, tm, z;
};
struct model_sum {
  double yh, yl;
  bool sound;  // every exact step exact, no rounding near underflow
};

// Exact temporaries for the generated code, wide enough that a sum or product of doubles
// is exact; an operation that would round sets sound to false.
class model_evaluator {
 public:
  static constexpr mpfr_prec_t EXACT = 2400;
  ~model_evaluator() {
    for (auto& v : v_) mpfr_clear(v.x);
  }
  void reserve(std::size_t n) {
    while (v_.size() < n) {
      v_.emplace_back();
      mpfr_init2(v_.back().x, EXACT);
    }
    sound_ = true;
  }
  void set(int r, double a) { check(mpfr_set_d(v(r), a, MPFR_RNDN)); }
  void add(int r, int a, int b) { check(mpfr_add(v(r), v(a), v(b), MPFR_RNDN)); }
  void sub(int r, int a, int b) { check(mpfr_sub(v(r), v(a), v(b), MPFR_RNDN)); }
  void mul(int r, int a, int b) { check(mpfr_mul(v(r), v(a), v(b), MPFR_RNDN)); }
  void neg(int r, int a) { check(mpfr_neg(v(r), v(a), MPFR_RNDN)); }
  // One rounding to binary64, to nearest even; the stages never come near underflow.
  void round_binary64(int r, int a) {
    const double y = mpfr_get_d(v(a), MPFR_RNDN);
    if (y != 0 && std::fabs(y) < 0x1p-1022) sound_ = false;
    set(r, y);
  }
  // To 26 significant bits toward zero: the portable precise stage's split of z.
  void truncate_26(int r, int a) {
    mpfr_t s;
    mpfr_init2(s, 26);
    mpfr_set(s, v(a), MPFR_RNDZ);
    check(mpfr_set(v(r), s, MPFR_RNDN));
    mpfr_clear(s);
  }
  // yh = RN(a + b) and yl = a + b - yh, which must be a double.
  model_sum two_sum(int a, int b) {
    mpfr_t s;
    mpfr_init2(s, EXACT);
    check(mpfr_add(s, v(a), v(b), MPFR_RNDN));
    const double yh = mpfr_get_d(s, MPFR_RNDN);
    check(mpfr_sub_d(s, s, yh, MPFR_RNDN));
    const double yl = mpfr_get_d(s, MPFR_RNDN);
    if (mpfr_cmp_d(s, yl) != 0) sound_ = false;
    mpfr_clear(s);
    return {yh, yl, sound_};
  }

 private:
  struct value {
    mpfr_t x;
  };
  mpfr_ptr v(int i) { return v_[static_cast<std::size_t>(i)].x; }
  void check(int ternary) {
    if (ternary != 0) sound_ = false;
  }
  std::vector<value> v_;
  bool sound_ = true;
};

#include "log_models.inc"

// The model's inputs for x, from the code's reduction; z = m*r - 1 computed exactly, which
// must be a double and a multiple of 2^-66 (what the proofs assume of the reduction).
bool inputs_of(double x, model_inputs& in) {
  const std::uint64_t ix = d::log_normalized_pattern(x);
  const t::fast_log_r& row = t::FAST_T[d::fast_bucket(ix)];
  mpfr_t z;
  mpfr_init2(z, 200);
  mpfr_set_d(z, d::log_significand(ix), MPFR_RNDN);
  mpfr_mul_d(z, z, row.r, MPFR_RNDN);
  mpfr_sub_ui(z, z, 1, MPFR_RNDN);
  in = {static_cast<double>(d::log_exponent(ix)), row.t_hi, row.t_mid, mpfr_get_d(z, MPFR_RNDN)};
  const bool exact =
      mpfr_cmp_d(z, in.z) == 0 && std::ldexp(in.z, 66) == std::trunc(std::ldexp(in.z, 66));
  mpfr_clear(z);
  return exact;
}

// The arguments: a quarter from every kind mixed_argument yields, a quarter uniform over
// the buckets with k = 0, a quarter in the buckets next to 1, a quarter over every binade.
std::vector<double> arguments(int count) {
  mcn::test::splitmix64 g{31};
  std::vector<double> x;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t r = g.next();
    switch (i % 4) {
      case 0:
        x.push_back(mcn::test::mixed_argument(g));
        break;
      case 1:
        x.push_back(0.708 + static_cast<double>(r >> 11) * 0x1p-53 * 0.708);
        break;
      case 2:
        x.push_back(1.0 + (static_cast<double>(r >> 11) * 0x1p-53 - 0.5) * 0x1p-8);
        break;
      default:
        x.push_back(std::bit_cast<double>(r % (mcn::numeric::POS_INF_BITS - 1) + 1));
    }
  }
  return x;
}

template <class Sum>
int mismatches(model_sum (*model)(const model_inputs&, model_evaluator&), Sum (*code)(double),
               int count, bool show = true) {
  model_evaluator e;
  int wrong = 0;
  for (const double x : arguments(count)) {
    model_inputs in;
    EXPECT_TRUE(inputs_of(x, in)) << std::hexfloat << x;
    const model_sum want = model(in, e);
    EXPECT_TRUE(want.sound) << std::hexfloat << x;
    const auto got = code(x);
    if (std::bit_cast<std::uint64_t>(got.yh) != std::bit_cast<std::uint64_t>(want.yh) ||
        std::bit_cast<std::uint64_t>(got.yl) != std::bit_cast<std::uint64_t>(want.yl)) {
      if (++wrong <= 5 && show)
        std::printf("x = %a: code %a + %a, model %a + %a\n", x, got.yh, got.yl, want.yh, want.yl);
    }
  }
  return wrong;
}

constexpr int COUNT = 1 << 20;

TEST(LogModels, PortableQuick) {
  EXPECT_EQ(mismatches(portable_quick_model, d::log_portable_quick_sum, COUNT), 0);
}
TEST(LogModels, PortablePrecise) {
  EXPECT_EQ(mismatches(portable_precise_model, d::log_portable_precise_sum, COUNT), 0);
}
TEST(LogModels, FmaQuick) {
  if (!mcn::numeric::read_cpu_features().fma) GTEST_SKIP() << "no FMA";
  EXPECT_EQ(mismatches(fma_quick_model, d::log_fma_quick_sum, COUNT), 0);
}
TEST(LogModels, FmaPrecise) {
  if (!mcn::numeric::read_cpu_features().fma) GTEST_SKIP() << "no FMA";
  EXPECT_EQ(mismatches(fma_precise_model, d::log_fma_precise_sum, COUNT), 0);
}

// The lanes of log_array against the quick stage's model they run: the normal arguments,
// then the subnormal ones, which take the kernel's scaled pass.
int lane_mismatches(model_sum (*model)(const model_inputs&, model_evaluator&),
                    void (*lanes)(const double*, double*, double*, std::size_t), int count) {
  std::vector<double> x, tiny;
  for (const double v : arguments(count)) (v >= 0x1p-1022 ? x : tiny).push_back(v);
  x.resize(x.size() / 8 * 8);
  x.insert(x.end(), tiny.begin(), tiny.begin() + static_cast<std::ptrdiff_t>(tiny.size() / 8 * 8));
  std::vector<double> yh(x.size()), yl(x.size());
  lanes(x.data(), yh.data(), yl.data(), x.size());
  model_evaluator e;
  int wrong = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    model_inputs in;
    inputs_of(x[i], in);
    const model_sum want = model(in, e);
    if (std::bit_cast<std::uint64_t>(yh[i]) != std::bit_cast<std::uint64_t>(want.yh) ||
        std::bit_cast<std::uint64_t>(yl[i]) != std::bit_cast<std::uint64_t>(want.yl))
      if (++wrong <= 5)
        std::printf("x = %a: lanes %a + %a, model %a + %a\n", x[i], yh[i], yl[i], want.yh, want.yl);
  }
  return wrong;
}

TEST(LogModels, Sse2Lanes) {
  EXPECT_EQ(lane_mismatches(portable_quick_model, mcn::test::log_lane_sums_sse2, COUNT), 0);
}
TEST(LogModels, Avx2Lanes) {
  const auto cpu = mcn::numeric::read_cpu_features();
  if (!cpu.avx2 || !cpu.fma) GTEST_SKIP() << "no AVX2 with FMA";
  EXPECT_EQ(lane_mismatches(fma_quick_model, mcn::test::log_lane_sums_avx2, COUNT), 0);
}
TEST(LogModels, Avx512Lanes) {
  const auto cpu = mcn::numeric::read_cpu_features();
  if (!cpu.avx512 || !cpu.fma) GTEST_SKIP() << "no AVX-512 with FMA";
  EXPECT_EQ(lane_mismatches(fma_quick_model, mcn::test::log_lane_sums_avx512, COUNT), 0);
}

// The FMA quick stage's model with the rounding of w dropped (it then proves a better
// bound): the comparison must tell it from the code.
TEST(LogModels, CatchesADroppedRounding) {
  if (!mcn::numeric::read_cpu_features().fma) GTEST_SKIP() << "no FMA";
  EXPECT_GT(mismatches(fma_quick_w_dropped_model, d::log_fma_quick_sum, 1 << 14, false), 0);
}

// The portable quick stage with two of its additions re-associated, ((c + e1) + hz) + z3 q
// as (c + e1) + (hz + z3 q): the comparison must tell it from the model.
d::log_fast_sum<d::LOG_PORTABLE_QUICK> reassociated_portable_quick(double x) {
  const std::uint64_t ix = d::log_normalized_pattern(x);
  const double k = static_cast<double>(d::log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[d::fast_bucket(ix)];
  const double z = d::fast_z_scaled(ix) * 0x1p-66;
  const double a = k * t::LN2_HI + row.t_hi;
  const double s = a + z;
  const double e1 = z - (s - a);
  const double z2 = z * z;
  const double q01 = t::FAST_Q[0] + t::FAST_Q[1] * z;
  const double q24 = (t::FAST_Q[2] + t::FAST_Q[3] * z) + t::FAST_Q[4] * z2;
  const double q = q01 + q24 * z2;
  const double z3 = z2 * z;
  const double hz = z2 * -0.5;
  const double c = k * t::LN2_FAST_LO + row.t_mid;
  const double lo = (c + e1) + (hz + z3 * q);
  const double yh = s + lo;
  return {yh, lo - (yh - s)};
}
TEST(LogModels, CatchesAReassociatedStage) {
  EXPECT_GT(mismatches(portable_quick_model, reassociated_portable_quick, 1 << 14, false), 0);
}

}  // namespace
