/*
 * Checks that dates and times come out as fixed-width text, with the format deciding order,
 * separators and year length.
 */
#include "data/date_format.h"

#include <gtest/gtest.h>

namespace tabrin::data {
namespace {

TEST(FormatDate, DayMonthAndYearWhereTheFormatPutsThem) {
  EXPECT_EQ(FormatDate(2026, 12, 20, "dd-mm-yy"), "20-12-26");
  EXPECT_EQ(FormatDate(2026, 12, 20, "dd-mm-yyyy"), "20-12-2026");
  EXPECT_EQ(FormatDate(2003, 1, 5, "mm/dd/yy"), "01/05/03");
  EXPECT_EQ(FormatDate(1999, 2, 3, "yyyy.mm.dd"), "1999.02.03");
}

TEST(FormatTime, TwoDigitsEach) {
  // Single digits are padded with a zero, so 9 gives 09.
  EXPECT_EQ(FormatTime(9, 5, 0), "09:05:00");
  EXPECT_EQ(FormatTime(23, 59, 59), "23:59:59");
}

TEST(FormatStoredDate, StoredBytesInTheFormat) {
  // A two-digit year takes the last two of the four stored year bytes, 85 from 1985.
  EXPECT_EQ(FormatStoredDate("19850312", "dd-mm-yy"), "12-03-85");
  EXPECT_EQ(FormatStoredDate("19850312", "dd-mm-yyyy"), "12-03-1985");
  // The bytes are shown as stored, not read as a number.
  EXPECT_EQ(FormatStoredDate("20x1 3?4", "dd-mm-yyyy"), "?4- 3-20x1");
}

TEST(FormatStoredDate, EmptyDateKeepsOnlyTheSeparators) {
  EXPECT_EQ(FormatStoredDate("", "dd-mm-yy"), "  -  -  ");
  EXPECT_EQ(FormatStoredDate("", "dd-mm-yyyy"), "  -  -    ");
  // A value too short to hold a whole date is shown as an empty one.
  EXPECT_EQ(FormatStoredDate("1985", "dd-mm-yy"), "  -  -  ");
}

}  // namespace
}  // namespace tabrin::data
