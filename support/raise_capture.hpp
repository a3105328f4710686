// SPDX-License-Identifier: MIT
// Records the exceptions the module raises and lets execution continue, on both platforms:
// the stand-in handler natively, a real vectored exception handler under Windows.
#pragma once

#include <cstdint>
#include <vector>

namespace mcn::test {

struct raised_exception {
  std::uint32_t code;
  std::uint32_t flags;            // always 0 natively
  std::uint32_t parameter_count;  // always 0 natively
  bool operator==(const raised_exception&) const = default;
};

// While one exists, every exception raised on the constructing thread is recorded and
// continued. Exceptions raised on other threads are continued and not recorded.
class raise_capture {
 public:
  raise_capture();
  ~raise_capture();
  raise_capture(const raise_capture&) = delete;
  raise_capture& operator=(const raise_capture&) = delete;

  // The codes raised so far, in order.
  std::vector<std::uint32_t> codes() const;
  const std::vector<raised_exception>& raised() const { return raised_; }
  // The floating-point control bits (fpenv::read_control_bits: MXCSR without its flags,
  // FPCR) as the handler read them, one per raise.
  const std::vector<std::uint32_t>& control_in_handler() const { return control_; }
  // The first code raised, or 0 when nothing was raised.
  std::uint32_t first_code() const { return raised_.empty() ? 0 : raised_.front().code; }
  void clear() {
    raised_.clear();
    control_.clear();
  }

 private:
  std::vector<raised_exception> raised_;
  std::vector<std::uint32_t> control_;
};

}  // namespace mcn::test
