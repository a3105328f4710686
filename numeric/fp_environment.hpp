// SPDX-License-Identifier: MIT
// The floating-point environment as the numeric routines see it.
//
// Every routine gives the bits and raises the flags and exceptions that it gives in the
// default environment (round to nearest, no flushing of subnormal operands or results, and
// on AArch64 no default-NaN or alternate handling), whatever modes its caller has set, and
// hands the caller's control state back unchanged whenever control leaves the routine: on
// return, and before a raise or a call-out reaches a handler or the host. The exception
// trap controls (x86-64's masks, AArch64's enables) are never touched.
//
// The instruction set's part, numeric/<isa>/arch_fp_environment.hpp (chosen by the build),
// reads and writes the control register (MXCSR, FPCR) and gives the probe, which tells the
// default rounding apart from the other modes that a short path cannot leave to its
// structure, without reading the register and without raising a flag:
//   control_word, MODES, read_control(), write_control(), pin(),
//   probe_rounds_to_nearest(), rounds_to_nearest(), probe_chosen_and_rounds_to_nearest().
// A path that keeps every operand and every result clear of the subnormal range needs only
// the probe: flushing changes nothing there, results and flags included.
//
// Status flags: a flag the caller had stays set, and the flags the computation raises in
// the default environment are added; nothing here raises a flag of its own.
#pragma once

#include "arch_fp_environment.hpp"

namespace mcn::numeric::fpenv {

// The caller's mode bits: zero in the default environment.
inline control_word mode_bits() noexcept { return read_control() & MODES; }

// The control register with its mode bits replaced by `modes`, everything else kept.
inline void set_modes(control_word modes) noexcept {
  write_control((read_control() & ~MODES) | modes);
}

// The default modes for as long as it lives, the caller's back afterwards. The flags raised
// meanwhile stay set, the trap controls are the caller's throughout.
class default_modes {
 public:
  default_modes() noexcept : caller_(read_control()) {
    if ((caller_ & MODES) != 0) write_control(caller_ & ~MODES);
  }
  ~default_modes() { restore(); }
  default_modes(const default_modes&) = delete;
  default_modes& operator=(const default_modes&) = delete;

  // The caller's modes with every flag raised so far: before control goes to a handler or
  // the host, and at the end.
  void restore() const noexcept {
    if ((caller_ & MODES) != 0) set_modes(caller_ & MODES);
  }
  // The default modes again, after a handler has continued.
  void resume() const noexcept {
    if ((caller_ & MODES) != 0) set_modes(0);
  }

 private:
  control_word caller_;
};

// fn(args...) computed in the default modes, the caller's restored afterwards.
template <class Fn, class... Args>
[[gnu::always_inline]] inline auto in_default_modes(Fn fn, Args... args) noexcept {
  const default_modes scope;
  (pin(args), ...);
  auto result = fn(args...);
  pin(result);
  return result;
}

}  // namespace mcn::numeric::fpenv
