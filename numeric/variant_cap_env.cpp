// The numeric library's cap on its variants: the environment variable QODX4471_MAX_ISA,
// read once, when the first choice is made. Linked into the installed library, the tools
// and the tests, never into the module, which reads no environment.
#include <cstdlib>

#include "numeric/variant.hpp"

namespace mcn::numeric {

isa variant_cap() noexcept { return isa_cap_from_text(std::getenv("QODX4471_MAX_ISA")); }

}  // namespace mcn::numeric
