// SPDX-License-Identifier: MIT
// The numeric library's cap on its variants: the environment variable QODX4471_MAX_ISA,
// read once, when the first choice is made. Linked into the installed library, the tools
// and the tests, never into the module, which reads no environment.
#include "numeric/variant.hpp"
#include "platform/environment.hpp"

namespace mcn::numeric {

// Every name the cap knows is shorter than the buffer; a longer text caps nothing, as an
// unknown one does.
isa variant_cap() noexcept {
  char text[16];
  return isa_cap_from_text(platform::environment_value("QODX4471_MAX_ISA", text));
}

}  // namespace mcn::numeric
