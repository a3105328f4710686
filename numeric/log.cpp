// The log binding. The logarithm core's chosen variant does the whole work, the error path
// for zero and negative arguments included (log_special), so a call tests the chosen word
// and jumps to its variant. It keeps no state but that choice, so any number of threads may
// call it, first call included.
#include "numeric/log.hpp"

#include "numeric/log_core.hpp"

namespace mcn::numeric {

double log(double x) noexcept { return detail::log_positive(x); }

}  // namespace mcn::numeric
