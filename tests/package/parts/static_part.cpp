// SPDX-License-Identifier: MIT
// A host's own DLL in C++ that links the static numeric library. Its exception handling
// needs the compiler's runtime (libgcc's unwinder, libstdc++): built with the shipped
// toolchain file, both are inside the DLL.
#include <stdexcept>

#include "qodx4471_numeric.h"

extern "C" __declspec(dllexport) double static_part_power(double x, double y) noexcept {
  try {
    if (x != x || y != y) throw std::invalid_argument("NaN argument");
    return mcn_power(x, y);
  } catch (const std::invalid_argument&) {
    return 0.0;
  }
}
