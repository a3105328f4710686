// SPDX-License-Identifier: MIT
// The error table's checks: that each rule can fail and names the row that breaks it (the
// table itself is held to the rules at compile time, see table_check), and the two rows the
// module's own log reports, read field by field against what the log binding expects.
#include "matherror/error_table.hpp"

#include <gtest/gtest.h>

namespace mcn::matherror {
namespace {

using table_check::rows_t;
using table_check::rule;
using table_check::violation;

// A copy of the table with one fault put in, and the violation the check must report.
struct broken_case {
  void (*damage)(rows_t&);
  violation want;
  const char* why;
};

const broken_case broken_cases[] = {
    {[](rows_t& t) { t[40].tag = 41; }, {40, rule::tag_order}, "a row copied with its tag"},
    {[](rows_t& t) { t[37].mode0 = cell::store_one; },
     {37, rule::row_form},
     "store_one outside mode 1"},
    {[](rows_t& t) { t[44].mode2 = cell::pos_zero; },
     {44, rule::row_form},
     "an unnamed row with an action in mode 2"},
    {[](rows_t& t) { t[45].name = "hypot"; },
     {45, rule::name_suffix},
     "a long double row with the double name"},
    {[](rows_t& t) { t[46].mode3 = RAISE_93; },
     {45, rule::precision_blocks},
     "the double row no longer behaves like its long double and float rows"},
    {[](rows_t& t) {
       t[45].prec = precision::f64;
       t[45].name = "hypot";
     },
     {45, rule::precision_blocks},
     "a function without a long double row"},
    {[](rows_t& t) {
       for (std::size_t tag = 45; tag <= 47; ++tag) t[tag].copies_back = NO_COPY_BACK;
     },
     {45, rule::special_entries},
     "NO_COPY_BACK outside atanh, in all three precisions alike"},
    {[](rows_t& t) {
       for (std::size_t tag = 45; tag <= 47; ++tag) {
         t[tag].mode0 = cell::pos_zero;
         t[tag].mode1 = cell::store_one;
       }
     },
     {45, rule::special_entries},
     "store_one outside the first pow domain condition"},
};

TEST(ErrorTableCheck, NamesTheFirstBrokenRowAndItsRule) {
  for (const broken_case& c : broken_cases) {
    SCOPED_TRACE(c.why);
    rows_t rows = error_rows;
    c.damage(rows);
    const violation got = table_check::first_violation(rows);
    EXPECT_EQ(got.tag, c.want.tag);
    EXPECT_EQ(got.broken, c.want.broken);
  }
}

// The two rows the module's own log reports, field by field.
TEST(ErrorTable, LogRows) {
  const error_row& pole = error_rows[2];
  EXPECT_EQ(pole.name, "log");
  EXPECT_EQ(pole.prec, precision::f64);
  EXPECT_EQ(pole.kind, error_kind::sing);
  EXPECT_EQ(pole.mode0, cell::neg_flt_max);
  EXPECT_EQ(pole.mode1, cell::neg_inf);
  EXPECT_EQ(pole.mode2, cell::neg_inf);
  EXPECT_EQ(pole.mode3.code, 0xC000'008Eu);
  EXPECT_TRUE(pole.copies_back);
  const error_row& domain = error_rows[3];
  EXPECT_EQ(domain.name, "log");
  EXPECT_EQ(domain.kind, error_kind::domain);
  EXPECT_EQ(domain.mode3.code, 0xC000'0093u);
}

}  // namespace
}  // namespace mcn::matherror
