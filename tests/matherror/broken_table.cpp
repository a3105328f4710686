// SPDX-License-Identifier: MIT
// Compiled by the error_table_names_the_tag test, never built: a table with one broken row
// must stop the compiler, and its diagnostic must name the row's tag and the rule.
#include "matherror/error_table.hpp"

namespace mcn::matherror {

constexpr table_check::rows_t broken = [] {
  table_check::rows_t rows = error_rows;
  rows[37].mode0 = cell::store_one;  // atan2: store_one outside mode 1
  return rows;
}();
static_assert(table_check::rows_hold<broken>);

}  // namespace mcn::matherror
