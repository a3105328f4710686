// The error tag table's own rules, checked row by row so that a failure names the row.
#include "matherror/error_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace mcn::matherror {
namespace {

TEST(ErrorTable, EveryRowKeepsTheTableRules) {
  for (std::size_t i = 0; i < error_rows.size(); ++i) {
    const error_row& row = error_rows[i];
    SCOPED_TRACE(::testing::Message() << "tag " << i << " \"" << std::string(row.name) << "\"");
    EXPECT_EQ(row.tag, i);
    EXPECT_TRUE(table_check::row_is_well_formed(row));
    if (!table_check::is_named(row)) continue;
    const char last = row.name.back();
    if (row.prec == precision::f80) {
      EXPECT_EQ(last, 'l');
    } else if (row.prec == precision::f32) {
      EXPECT_EQ(last, 'f');
    }
    EXPECT_FALSE(table_check::base_name(row).empty());
  }
  EXPECT_TRUE(table_check::precision_blocks_in_order());
  EXPECT_TRUE(table_check::special_entries_where_expected());
}

TEST(ErrorTable, ExceptionModeTotals) {
  std::array<std::size_t, 5> seen{};  // 0xC0000093, 0xC0000091, 0xC000008E, zero, nothing
  for (const error_row& row : error_rows) {
    switch (row.mode3.effect) {
      case exception_effect::raise:
        if (row.mode3.code == 0xC000'0093)
          ++seen[0];
        else if (row.mode3.code == 0xC000'0091)
          ++seen[1];
        else if (row.mode3.code == 0xC000'008E)
          ++seen[2];
        else
          ADD_FAILURE() << "tag " << row.tag << " raises 0x" << std::hex << row.mode3.code;
        break;
      case exception_effect::store_zero:
        ++seen[3];
        break;
      case exception_effect::none:
        ++seen[4];
        break;
    }
  }
  EXPECT_EQ(seen, (std::array<std::size_t, 5>{93, 75, 12, 6, 39}));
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
