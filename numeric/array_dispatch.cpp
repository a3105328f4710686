// The one state of the array dispatch (array_dispatch.hpp).
#include "numeric/array_dispatch.hpp"

namespace mcn::numeric::detail {

constinit thread_local std::uint32_t array_caller_modes = 0;

}  // namespace mcn::numeric::detail
