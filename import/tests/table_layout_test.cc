/*
 * Checks how a TableLayout turns the description of a list into dBase fields, and then a player
 * into one record for those fields. The first tests build a layout from a ListInfo and compare its
 * fields as text; the later ones pass players through Fill and look at the record by position. A
 * position in the record is the position of its field, so an index here holds for one kind of list
 * only. The last test takes a record on through the writer into a StringSink and compares the
 * stored bytes.
 */
#include "import/table_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "import/tests/list_infos.h"
#include "import/tests/string_sink.h"

namespace tabrin::import {
namespace {

// Joins the fields as name, colon, type letter and width, so that one comparison covers order,
// type and width: a character field JUG of 32 gives "JUG:C32".
std::string Describe(const std::vector<tools::DbfField>& fields) {
  std::string out;
  for (const auto& f : fields) {
    if (!out.empty()) out += ' ';
    out += f.name + ":" + f.type + std::to_string(f.width);
  }
  return out;
}

// Columns not named in the pairs stay blank, which the tests of missing values rely on.
Player MakePlayer(std::vector<std::pair<Column, std::string>> values) {
  Player p;
  for (auto& [c, v] : values) p[c] = v;
  return p;
}

TEST(TableLayoutTest, OldStandardListGetsTheSampleFieldsAndItsFlag) {
  TableLayout layout(Standard2003Info());
  EXPECT_EQ(Describe(layout.fields()),
            "JUG:C32 TIT:C3 FED:C4 ELO:N5 PAR:N4 NAC:N4 SEX:C1 ACT:L1 FEC:D8 COD:N9 FLAG:C3");
}

TEST(TableLayoutTest, CombinedListKeepsEveryColumn) {
  TableLayout layout(CombinedFoaInfo());
  EXPECT_EQ(Describe(layout.fields()),
            "JUG:C61 TIT:C5 FED:C4 ELO:N6 PAR:N4 NAC:N6 SEX:C1 ACT:L1 COD:N15 WTIT:C5 "
            "OTIT:C15 FOA:C4 K:N3 ELO_RAP:N6 PAR_RAP:N4 K_RAP:N3 ELO_BLI:N6 PAR_BLI:N4 "
            "K_BLI:N3 FLAG:C4");
  // A dBase field name has room for ten characters, so a longer one could not be stored whole.
  for (const auto& f : layout.fields()) EXPECT_LE(f.name.size(), 10u) << f.name;
}

// With no widths given the fields fall back to a minimum: COD is 8 wide here, against 9 with the
// widths of the sample list.
TEST(TableLayoutTest, WidthsTheListDoesNotGiveAreTheUsualOnes) {
  ListInfo info = Standard2003Info();
  info.widths = {};
  info.widths[Index(Column::kName)] = 20;  // narrower names still get 32
  EXPECT_EQ(Describe(TableLayout(info).fields()),
            "JUG:C32 TIT:C3 FED:C3 ELO:N4 PAR:N3 NAC:N4 SEX:C1 ACT:L1 FEC:D8 COD:N8 FLAG:C2");
}

// A name width of 4000 comes down to 254 and an ID width of 40 to 20, the numeric limit being
// lower than that for text.
TEST(TableLayoutTest, ExcessiveWidthsStayWithinWhatDbaseAllows) {
  ListInfo info = Standard2003Info();
  info.widths[Index(Column::kName)] = 4000;
  info.widths[Index(Column::kId)] = 40;
  const TableLayout layout(info);
  const auto& fields = layout.fields();
  EXPECT_EQ(fields.front().width, 254);
  EXPECT_EQ(fields[9].name, "COD");
  EXPECT_EQ(fields[9].width, 20);
}

struct FlagCase {
  const char* label;
  const char* flag;
  const char* sex;
  const char* active;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.label; }

class TableLayoutFlagTest : public ::testing::TestWithParam<FlagCase> {};

// Without a sex column, w in the flag marks a woman; i marks an inactive
// player either way.
TEST_P(TableLayoutFlagTest, SexAndActivityComeFromTheFlag) {
  TableLayout layout(Standard2003Info());
  // The views own no text, so the player they may point into is a named local that outlives the
  // checks.
  std::vector<std::string_view> record;
  const Player player =
      MakePlayer({{Column::kName, "Anand, Viswanathan"}, {Column::kFlag, GetParam().flag}});
  layout.Fill(player, &record);
  // In this layout 6 is SEX, 7 is ACT and 10 is FLAG; the flag itself is still written as the list
  // gave it.
  EXPECT_EQ(record[6], GetParam().sex);
  EXPECT_EQ(record[7], GetParam().active);
  EXPECT_EQ(record[10], GetParam().flag);
}

INSTANTIATE_TEST_SUITE_P(Flags, TableLayoutFlagTest,
                         ::testing::Values(FlagCase{"Blank", "", "M", "T"},
                                           FlagCase{"Inactive", "i", "M", "F"},
                                           FlagCase{"Woman", "w", "F", "T"},
                                           FlagCase{"InactiveWoman", "wi", "F", "F"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The flag has no w, so going by the flag alone would give M; the i must still make the player
// inactive.
TEST(TableLayoutTest, SexColumnWinsOverTheFlag) {
  TableLayout layout(CombinedFoaInfo());
  std::vector<std::string_view> record;
  const Player player = MakePlayer({{Column::kSex, "F"}, {Column::kFlag, "i"}});
  layout.Fill(player, &record);
  EXPECT_EQ(record[6], "F");
  EXPECT_EQ(record[7], "F");
}

TEST(TableLayoutTest, BirthYearComesFromTheDateWhereTheListHasNoYear) {
  TableLayout layout(Standard2003Info());
  std::vector<std::string_view> record;
  const Player born = MakePlayer({{Column::kBirthDate, "19630413"}});
  layout.Fill(born, &record);
  EXPECT_EQ(record[5], "1963");
  EXPECT_EQ(record[8], "19630413");
  const Player unknown = MakePlayer({});
  // The same record is filled again, so a year or date left over from the player before would show
  // here.
  layout.Fill(unknown, &record);
  EXPECT_EQ(record[5], "");
  EXPECT_EQ(record[8], "");
}

TEST(TableLayoutTest, ValuesLongerThanTheirFieldAreCounted) {
  TableLayout layout(CombinedFoaInfo());
  std::vector<std::string_view> record;
  // These titles take 16 bytes and OTIT holds 15, so a single byte too many already counts as a
  // cut.
  const Player overflowing = MakePlayer({{Column::kOtherTitles, "SI,FI,LSI,SLI,NA"}});
  layout.Fill(overflowing, &record);
  const Player fitting = MakePlayer({{Column::kOtherTitles, "IA,FA"}});
  layout.Fill(fitting, &record);
  const Player overflowing_again = MakePlayer({{Column::kOtherTitles, "SI,FI,LSI,SLI,NA"}});
  layout.Fill(overflowing_again, &record);
  // The counts add up over the calls of Fill, and the fitting value in between adds nothing;
  // cuts() runs parallel to fields().
  EXPECT_EQ(layout.total_cuts(), 2u);
  ASSERT_EQ(layout.fields()[10].name, "OTIT");
  EXPECT_EQ(layout.cuts()[10], 2u);
}

// The bytes of a record as the writer stores them: numbers to the right,
// blanks where the list is blank, the header declaring code page 850.
TEST(TableLayoutTest, RecordsAreWrittenAsDbaseStoresThem) {
  TableLayout layout(Standard2003Info());
  StringSink sink;
  tools::DbfWriter writer(sink, layout.fields(), TableLayout::kVersion,
                          TableLayout::kLanguageDriver);
  std::vector<std::string_view> record;
  const Player player = MakePlayer({{Column::kId, "4100018"},
                                    {Column::kName, "Kasparov, Garry"},
                                    {Column::kTitle, "g"},
                                    {Column::kFederation, "RUS"},
                                    {Column::kRating, "2847"},
                                    {Column::kGames, "0"},
                                    {Column::kBirthDate, "19630413"}});
  layout.Fill(player, &record);
  writer.Add(record);
  ASSERT_TRUE(writer.Finish());
  const std::string& b = sink.bytes;
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[29], 0x02);
  // The record count starts at byte 4, lowest byte first.
  EXPECT_EQ(b[4], 1);
  // The header is 32 bytes, then 32 for each field and one end byte: 32 + 32 * 11 + 1 = 385 for
  // this list.
  const size_t header = 32 + 32 * layout.fields().size() + 1;
  // The leading blank marks a record that is not deleted, and \x1A ends the file. The ID of 7
  // digits gets two blanks before it in its 9 places, and the three after it are the blank flag.
  EXPECT_EQ(b.substr(header), std::string(" Kasparov, Garry                 g  RUS  2847   0") +
                                  "1963MT19630413  4100018   \x1A");
}

}  // namespace
}  // namespace tabrin::import
