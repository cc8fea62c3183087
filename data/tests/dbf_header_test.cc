// Field values as the table stores them, and the descriptor rules.
#include "data/dbf_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "data/tests/table_fixture.h"

namespace tabrin::data {
namespace {

TEST(DbfValues, Numeric) {
  // A blank or empty field counts as zero.
  EXPECT_EQ(ParseNumeric("    "), 0);
  EXPECT_EQ(ParseNumeric(""), 0);
  EXPECT_EQ(ParseNumeric("2851"), 2851);
  EXPECT_EQ(ParseNumeric("  42"), 42);
  EXPECT_EQ(ParseNumeric(" -7"), -7);
  EXPECT_DOUBLE_EQ(ParseNumeric("  3.25"), 3.25);
  // Reading stops at the first byte that cannot belong to the number, so 12x gives 12 and
  // asterisks, with no digits before them, give 0.
  EXPECT_EQ(ParseNumeric(" 12x"), 12);
  EXPECT_EQ(ParseNumeric(" ***"), 0);
}

TEST(DbfValues, Logical) {
  for (const char* t : {"T", "t", "Y", "y"}) EXPECT_TRUE(ParseLogical(t)) << t;
  // Whatever is not one of the four true letters here reads as false, the blank and the empty
  // field included.
  for (const char* f : {"F", "f", "N", "n", "?", " ", ""}) EXPECT_FALSE(ParseLogical(f)) << f;
}

TEST(DbfValues, Date) {
  EXPECT_EQ(ParseDate("20030101"), "20030101");
  EXPECT_EQ(ParseDate("        "), "");
  // A blank among the digits, or seven bytes instead of eight, makes the whole date empty.
  EXPECT_EQ(ParseDate("2003 101"), "");
  EXPECT_EQ(ParseDate("2003010"), "");
}

TEST(DbfHeaderParse, FieldCountDropsRemainderAndNamesAreUpperCased) {
  std::string header(32, '\0');
  header[0] = 0x03;
  // The header length is 127: less the first 32 bytes that leaves 95, which holds two whole
  // descriptors of 32 and a remainder of 31.
  header[8] = static_cast<char>(32 + 2 * 32 + 31);  // 2 descriptors + 31 spare bytes
  DbfHeader h;
  ASSERT_EQ(ParseDbfFileHeader(header, &h), Corruption::kNone);
  EXPECT_EQ(h.descriptor_count(), 2u);
  std::string d(64, '\0');
  // The name ends at its zero byte, so the bytes after it must not show up in the parsed name.
  std::memcpy(&d[0], "jug\0garbage", 11);
  d[11] = 'C';
  // For a C field byte 17 is the high byte of the width: 0x2C + 256 * 1 = 300. For the N field
  // below the same byte holds the decimals, so its width stays 4.
  d[16] = 0x2C;  // 300 = 0x012C
  d[17] = 0x01;
  std::memcpy(&d[32], "Elo", 3);
  d[32 + 11] = 'N';
  d[32 + 16] = 4;
  d[32 + 17] = 2;
  ASSERT_EQ(ParseDbfFields(d, &h), Corruption::kNone);
  ASSERT_EQ(h.fields.size(), 2u);
  EXPECT_EQ(h.fields[0].name, "JUG");
  EXPECT_EQ(h.fields[0].width, 300);
  EXPECT_EQ(h.fields[1].name, "ELO");
  EXPECT_EQ(h.fields[1].width, 4);
  EXPECT_EQ(h.fields[1].decimals, 2);
  // Offsets start at 1 because the deletion mark takes byte 0 of a record. The second field
  // follows at 1 + 300 = 301, and the record ends at 301 + 4 = 305.
  EXPECT_EQ(h.field_offsets, (std::vector<uint64_t>{1, 301}));
  EXPECT_EQ(h.record_length, 305u);
}

TEST(DbfHeaderParse, HeaderShorterThan32HasNoFields) {
  DbfHeader h;
  // A length below 32 must give zero, not wrap around in the unsigned subtraction.
  h.header_length = 10;
  EXPECT_EQ(h.descriptor_count(), 0u);
}

// Byte 29, the language driver, declares the code page of the text.
TEST_F(TableTest, TheLanguageDriverDeclaresTheCodePage) {
  EXPECT_EQ(area_.code_page(), 0);  // no table open
  // Of these drivers just 0x01 and 0x02 name a code page; the others give 0, the same answer as
  // with no table open.
  for (const auto& [driver, code_page] : std::vector<std::pair<uint8_t, int>>{
           {0x00, 0}, {0x01, 437}, {0x02, 850}, {0x03, 0}, {0x57, 0}, {0xC8, 0}}) {
    ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"JUG", 'C', 10, 0}}, {{{"SIGUR\xD0SSON"}, false}},
                                0x03, driver));
    ASSERT_TRUE(area_.Use("FIDEEN03")) << int{driver};
    EXPECT_EQ(area_.code_page(), code_page) << int{driver};
    EXPECT_EQ(area_.FieldBytes(1), "SIGUR\xD0SSON") << "the bytes are never translated";
    area_.CloseAll();
  }
}

TEST_F(TableTest, TypedValuesOfTheCurrentRecord) {
  ASSERT_TRUE(tools::WriteDbf(
      "FIDEEN03.dbf",
      {{"JUG", 'C', 6, 0}, {"ELO", 'N', 4, 0}, {"NAC", 'D', 8, 0}, {"ACT", 'L', 1, 0}},
      {{{"Ann", "2700", "19751231", "Y"}, false}, {{"Bob", "", "", "n"}, false}}));
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_EQ(area_.field_count(), 4);
  // Names are found whatever their case, positions count from 1, and 0 means no such field.
  EXPECT_EQ(area_.FieldPos("elo"), 2);
  EXPECT_EQ(area_.FieldPos("XYZ"), 0);
  EXPECT_EQ(area_.FieldBytes(1), "Ann   ");
  EXPECT_EQ(area_.NumericValue(2), 2700);
  EXPECT_EQ(area_.DateValue(3), "19751231");
  EXPECT_TRUE(area_.LogicalValue(4));
  area_.Skip(1);
  // The second record was written with empty ELO and NAC, which read back as 0 and the empty date.
  EXPECT_EQ(area_.NumericValue(2), 0);
  EXPECT_EQ(area_.DateValue(3), "");
  EXPECT_FALSE(area_.LogicalValue(4));
  // Positions on either side of 1..4 give empty bytes.
  EXPECT_EQ(area_.FieldBytes(0), "");
  EXPECT_EQ(area_.FieldBytes(5), "");
}

}  // namespace
}  // namespace tabrin::data
