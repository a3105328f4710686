// SPDX-License-Identifier: MIT
// math_error_support: turns a math function's error report into nothing, an exception, a
// substituted result or a hook call, by the mode word and the tag's row.
//
// Invariants: a pointer is dereferenced only on a path that uses its value, so silent
// mode, tags above 224 and tags without an action in the current mode touch no memory of
// the caller's; the record lives in this frame for the hook call only.
#include <cstdint>
#include <type_traits>

#include "matherror/error_table.hpp"
#include "matherror/math_error_support.hpp"
#include "matherror/value_traits.hpp"
#include "module/thunk.hpp"
#include "platform/raise.hpp"

namespace mcn::matherror {

constinit std::int32_t lib_version_mode = 3;

// The double slot takes the thunk itself, which passes any argument on to the host, so the
// record address goes through untyped there.
constinit const hook_float matherr_hook_float = &matherrf;
constinit const hook_double matherr_hook_double = &host_matherr_thunk;
constinit const hook_long_double matherr_hook_long_double = &matherrl;

namespace {

constexpr std::int32_t MODE_SILENT = -1;
constexpr std::int32_t MODE_FINITE_RECORD = 0;
constexpr std::int32_t MODE_RESULT = 2;
constexpr std::int32_t MODE_EXCEPTION = 3;

template <class V>
int call_hook(math_exception_record<V>* record) noexcept {
  if constexpr (std::is_same_v<V, float>) {
    return matherr_hook_float(record);
  } else if constexpr (std::is_same_v<V, double>) {
    return matherr_hook_double(record);
  } else {
    return matherr_hook_long_double(record);
  }
}

// The value of a substitute cell; reads arg1 or result only for the cells that name them.
template <class V>
V substitute(cell c, const void* arg1, const void* result) noexcept {
  using T = detail::value_traits<V>;
  using detail::magnitude;
  switch (c) {
    case cell::pos_inf:
      return T::make(magnitude::inf, false);
    case cell::neg_inf:
      return T::make(magnitude::inf, true);
    case cell::pos_flt_max:
      return T::make(magnitude::flt_max, false);
    case cell::neg_flt_max:
      return T::make(magnitude::flt_max, true);
    case cell::neg_zero:
      return T::make(magnitude::zero, true);
    case cell::one:
      return T::make(magnitude::one, false);
    case cell::x:
      return T::load(arg1);
    case cell::r:
      return T::load(result);
    case cell::flt_max_by_x:
      return T::make(magnitude::flt_max, T::below_zero(T::load(arg1)));
    case cell::inf_by_x:
      return T::make(magnitude::inf, T::below_zero(T::load(arg1)));
    case cell::zero_by_x:
      return T::make(magnitude::zero, T::below_zero(T::load(arg1)));
    case cell::flt_max_by_x_pos:
      return T::make(magnitude::flt_max, !T::above_zero(T::load(arg1)));
    case cell::inf_by_x_pos:
      return T::make(magnitude::inf, !T::above_zero(T::load(arg1)));
    case cell::inf_by_r:
      return T::make(magnitude::inf, T::below_zero(T::load(result)));
    case cell::pos_zero:
    case cell::dash:
    case cell::store_one:
      break;  // the callers handle dash and store_one themselves
  }
  return T::make(magnitude::zero, false);
}

template <class V>
void dispatch(const error_row& row, std::int32_t mode, const void* arg1, const void* arg2,
              void* result) noexcept {
  using T = detail::value_traits<V>;
  switch (mode) {
    case MODE_EXCEPTION:
      // A continued raise returns here and leaves the caller's provisional result standing.
      if (row.mode3.effect == exception_effect::raise) {
        platform::raise_exception(row.mode3.code);
      } else if (row.mode3.effect == exception_effect::store_zero) {
        T::store(result, T::make(detail::magnitude::zero, false));
      }
      return;

    case MODE_RESULT:
      // The substitute alone, with no record and no hook.
      if (row.mode2 != cell::dash) T::store(result, substitute<V>(row.mode2, arg1, result));
      return;

    default: {
      // Record modes: 0 substitutes finite values where the others substitute infinities.
      const cell s = mode == MODE_FINITE_RECORD ? row.mode0 : row.mode1;
      if (s == cell::dash) return;
      if (s == cell::store_one) {
        T::store(result, T::make(detail::magnitude::one, false));
        return;
      }
      const V value = substitute<V>(s, arg1, result);
      math_exception_record<V> record{};
      record.type = static_cast<std::int32_t>(row.kind);
      record.name = row.name.data();
      // The arguments are copied before result is written, so a caller whose result slot
      // is also an argument slot still hands the hook its original argument.
      T::store(&record.arg1, T::load(arg1));
      T::store(&record.arg2, T::load(arg2));
      T::store(&record.retval, value);
      // Stored before the hook runs: a hook that never returns leaves the substitute.
      if (s != cell::r) T::store(result, value);
      static_cast<void>(call_hook<V>(&record));
      if (row.copies_back) T::store(result, T::load(&record.retval));
      return;
    }
  }
}

}  // namespace
}  // namespace mcn::matherror

extern "C" void math_error_support(const void* arg1, const void* arg2, void* result,
                                   std::uint32_t tag) noexcept {
  using namespace mcn::matherror;
  const std::int32_t mode = lib_version_mode;
  if (mode == MODE_SILENT || tag >= TAG_COUNT) return;
  const error_row& row = error_rows[tag];
  switch (row.prec) {
    case precision::f80:
      return dispatch<x87_extended>(row, mode, arg1, arg2, result);
    case precision::f64:
      return dispatch<double>(row, mode, arg1, arg2, result);
    case precision::f32:
      return dispatch<float>(row, mode, arg1, arg2, result);
    case precision::untyped:
      // No value to touch: the only possible action is an exception-mode raise.
      if (mode == MODE_EXCEPTION && row.mode3.effect == exception_effect::raise)
        mcn::platform::raise_exception(row.mode3.code);
      return;
  }
}
