// Every text layout, read from a slice of a real list or, where no real file
// is at hand, from a small made-up one written from what is reported of it
// (those tests say "Reported"): the layout recognised, its columns, and the
// values of a few players.
#include <gtest/gtest.h>

#include "import/tests/text_list_test_support.h"

namespace tabrin::import {
namespace {

using C = Column;

// One row of the layout table: which fixture to read and what the reader must say of it. The rows
// are filled as plain aggregates, so their values follow the order of these fields, and a field
// that moves must move in every row too.
struct LayoutCase {
  // Ends up as the last part of the test's name, so GoogleTest needs it to be unique among the
  // rows and made of letters, digits and underscores only.
  const char* label;
  const char* fixture;
  size_t players;
  // Rows may share a layout and still differ in columns: the slices of January 2001, October 2001
  // and January 2003 all carry the 2001-2004 name, yet one has no birthday and only one has the
  // sex. The name alone therefore doesn't tell which columns a list has.
  const char* layout;
  // Expected with its letter case unchanged, hence JAN03 beside feb14 and Mar11. It is empty for
  // the two combined lists.
  const char* period;
  // In the order the reader must report them, since comparing vectors compares positions too. The
  // 2001-2004 rows put the title before the federation, the later single lists after the sex.
  std::vector<Column> columns;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

// Holds no state: every row gets a fixture object of its own and reads its list afresh, so the
// cases can run alone or in any order.
class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Goes from the coarse to the fine: the list is accepted, read to its end without damage,
// described as expected, and only then is each value measured against the widths the reader itself
// reports. What the values are is left to PlayerValuesTest.
TEST_P(LayoutTest, RecognisesTheLayoutAndReadsEveryLine) {
  // The whole text is handed over with no limit on the size of a read, and the reader is kept in
  // the result, so its info can still be asked for after the last player.
  ReadList list = ReadText(Fixture(GetParam().fixture));
  // A refused list leaves the reader null with the reason in error. This has to end the test,
  // because the reader is dereferenced below.
  ASSERT_NE(list.reader, nullptr) << list.error;
  // A failure is not the same as damage: it ends the reading loop at once with the reader still
  // set, so the players read up to then would be there but the rest missing.
  EXPECT_FALSE(list.failed) << list.error;
  // The message is evaluated only when the check fails, which is why damaged[0] can be named here
  // although the vector is normally empty.
  EXPECT_TRUE(list.damaged.empty())
      << "line " << list.damaged[0].line << ": " << list.damaged[0].what;
  // Catches lines lost without a report, such as a first player taken for part of the header,
  // which neither the failure flag nor the damage list would show.
  EXPECT_EQ(list.players.size(), GetParam().players);
  // The reader belongs to list, so list must stay alive for as long as info is used.
  const ListInfo& info = list.reader->info();
  EXPECT_EQ(info.layout, GetParam().layout);
  EXPECT_EQ(info.period, GetParam().period);
  EXPECT_EQ(info.columns, GetParam().columns);
  // Also guards the comparison further down: a negative width cast to size_t would turn into a
  // huge number there, and every value would seem to fit.
  for (Column c : info.columns) EXPECT_GT(info.widths[Index(c)], 0) << ColumnName(c);
  // Every value fits the width the list gives its column.
  for (const Player& p : list.players) {
    // Only the columns the list has are measured. That the others stay empty is checked in
    // PlayerValuesTest, which goes through all of Column.
    for (Column c : info.columns) {
      // Sizes are counted in bytes, with separators included. The other titles "SI,FI,LSI,SLI,NA"
      // of player 25000006 take 2+1+2+1+3+1+3+1+2 = 16, so a list holding that line must report a
      // width of at least 16 for the column, even though the case names call the value
      // overflowing.
      EXPECT_LE(p[c].size(), static_cast<size_t>(info.widths[Index(c)]))
          << ColumnName(c) << " on line " << p.line;
    }
  }
}

// 19 columns. Rating, games and K come three times, plain, rapid and blitz, because one line
// carries all three kinds of rating; the FOA title sits between the other titles and the first
// rating.
const std::vector<Column> kCombinedFoa = {
    C::kId,         C::kName,        C::kFederation, C::kSex,    C::kTitle,
    C::kWomanTitle, C::kOtherTitles, C::kFoaTitle,   C::kRating, C::kGames,
    C::kK,          C::kRapidRating, C::kRapidGames, C::kRapidK, C::kBlitzRating,
    C::kBlitzGames, C::kBlitzK,      C::kBirthYear,  C::kFlag};
// The same order as kCombinedFoa without kFoaTitle, so 18 columns. The two layouts differ in
// nothing else here, which makes that one column what tells a right answer from a wrong one.
const std::vector<Column> kCombinedLegacy = {
    C::kId,          C::kName,        C::kFederation, C::kSex,    C::kTitle,       C::kWomanTitle,
    C::kOtherTitles, C::kRating,      C::kGames,      C::kK,      C::kRapidRating, C::kRapidGames,
    C::kRapidK,      C::kBlitzRating, C::kBlitzGames, C::kBlitzK, C::kBirthYear,   C::kFlag};
// 12 columns with a single group of rating, games and K. Rapid and blitz lists use it alike, and
// their numbers go into kRating, kGames and kK, not into the kRapid and kBlitz columns: the rapid
// list of February 2014 gives player 1401815 a kRating of 2502. Which kind of rating it is can't
// be told from the columns.
const std::vector<Column> kSingle = {C::kId,    C::kName,       C::kFederation,  C::kSex,
                                     C::kTitle, C::kWomanTitle, C::kOtherTitles, C::kRating,
                                     C::kGames, C::kK,          C::kBirthYear,   C::kFlag};
// kSingle with kFoaTitle put in before the rating, so 13 columns.
const std::vector<Column> kSingleFoa = {C::kId,     C::kName,       C::kFederation,  C::kSex,
                                        C::kTitle,  C::kWomanTitle, C::kOtherTitles, C::kFoaTitle,
                                        C::kRating, C::kGames,      C::kK,           C::kBirthYear,
                                        C::kFlag};

// The function at the end names each case after its label instead of its number, so a row can be
// added in the middle without renaming the tests after it. The constants above are copied into the
// rows that use them.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(
        LayoutCase{"January2003WithEmptyFirstLineAndShortBirthdays",
                   "jan03frl_slice.txt",
                   222,
                   "FIDE standard list, 2001-2004 layout",
                   "JAN03",
                   {C::kId, C::kName, C::kTitle, C::kFederation, C::kRating, C::kGames,
                    C::kBirthDate, C::kFlag}},
        LayoutCase{"January2001WithoutBirthdays",
                   "jan01frl_slice.txt",
                   191,
                   "FIDE standard list, 2001-2004 layout",
                   "JAN01",
                   {C::kId, C::kName, C::kTitle, C::kFederation, C::kRating, C::kGames, C::kFlag}},
        LayoutCase{"October2001WithLongBirthdaysAndSex",
                   "oct01frl_slice.txt",
                   205,
                   "FIDE standard list, 2001-2004 layout",
                   "OCT01",
                   {C::kId, C::kName, C::kTitle, C::kFederation, C::kRating, C::kGames,
                    C::kBirthDate, C::kSex, C::kFlag}},
        LayoutCase{"RapidFebruary2014", "rapid_feb14frl_slice.txt", 184,
                   "FIDE single list, 2012-2016 layout", "feb14", kSingle},
        LayoutCase{"BlitzJanuary2013", "blitz_jan13frl_slice.txt", 200,
                   "FIDE single list, 2012-2016 layout", "jan13", kSingle},
        LayoutCase{"Reported2005To2012WithLabelsRunTogether",
                   "reported_2005_2012.txt",
                   8,
                   "FIDE standard list, 2005-2012 layout",
                   "Mar11",
                   {C::kId, C::kName, C::kTitle, C::kFederation, C::kRating, C::kGames,
                    C::kBirthYear, C::kFlag}},
        LayoutCase{"ReportedSingleSince2016WithFoa", "reported_single_foa.txt", 10,
                   "FIDE single list with FOA, since 2016", "OCT26", kSingleFoa},
        LayoutCase{"ReportedCombinedWithFoa", "reported_combined_foa.txt", 10,
                   "FIDE combined list with FOA", "", kCombinedFoa},
        LayoutCase{"ReportedCombinedLegacy", "reported_combined_legacy.txt", 10,
                   "FIDE combined list, legacy layout (no FOA)", "", kCombinedLegacy}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.label); });

// The values a player has; every other column is "".
struct PlayerCase {
  // Used as the test's name, under the same rules as the label of a LayoutCase.
  const char* label;
  const char* fixture;
  // Looked up with FindId, which returns the first match. For an id that occurs twice in a list,
  // only the player on the earlier line can be checked this way.
  const char* id;
  // Leaves out the id, which the test fills in itself. A column missing here is a claim too: it
  // must be read as empty, so a forgotten value fails the case instead of passing unseen.
  std::vector<std::pair<Column, const char*>> values;
};

// Prints the label alone; the pairs of column and value would bury the name of the case in a
// failure message.
void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.label; }

// A suite apart from LayoutTest, so that many players can be checked against one fixture without
// repeating what is expected of its layout.
class PlayerValuesTest : public ::testing::TestWithParam<PlayerCase> {};

// Builds the complete player that is expected and compares column by column with the one read. A
// value that slipped into a neighbouring column thus shows up twice, as missing in one and
// unexpected in the other.
TEST_P(PlayerValuesTest, ReadsEveryValueAsPublished) {
  ReadList list = ReadText(Fixture(GetParam().fixture));
  // FindId would find nothing in a refused list, and the test would then report a missing player;
  // stopping here shows the real reason.
  ASSERT_NE(list.reader, nullptr) << list.error;
  // Points into list.players, so the list must neither change nor go away before the last
  // comparison.
  const Player* p = FindId(list, GetParam().id);
  ASSERT_NE(p, nullptr) << "no player " << GetParam().id;
  // Starts with every column empty, which is what makes the columns not named in the case count as
  // "".
  Player want;
  want[C::kId] = GetParam().id;
  // The values are written over the empty ones by column, so their order in a case is free; a
  // column given twice would keep the later value.
  for (const auto& [column, value] : GetParam().values) want[column] = value;
  // Goes over all of Column and not just the columns the list reports. That way a legacy list that
  // yields an FOA title, or a single list that yields a rapid rating, fails.
  for (size_t c = 0; c < kColumnCount; ++c) {
    // The loop index serves as the column itself, so Column must number its values from 0 without
    // gaps. EXPECT lets the remaining columns be compared after a difference.
    EXPECT_EQ(p->values[c], want.values[c]) << ColumnName(static_cast<Column>(c));
  }
}

// Blank and zero are kept apart: player 6504450 has no rapid values at all, while 25000002 keeps a
// rapid rating of "0". Only a birth year of 0 or 0000 becomes empty. Player 25000006 is in three
// fixtures with the same long other titles, and 25000007 shows that such a line doesn't disturb
// the reading of the next. A woman's title may stand alone, as WFM for 25000001, or in both title
// columns, as WIM for 6502938.
INSTANTIATE_TEST_SUITE_P(
    Players, PlayerValuesTest,
    ::testing::Values(
        // The header's TITLE stands at 38, the titles at 44.
        PlayerCase{"KasparovIn2003WithTitleBelowNoLabel",
                   "jan03frl_slice.txt",
                   "4100018",
                   {{C::kName, "Kasparov, Garry"},
                    {C::kFederation, "RUS"},
                    {C::kTitle, "g"},
                    {C::kRating, "2847"},
                    {C::kGames, "9"},
                    {C::kBirthDate, "19630413"}}},
        PlayerCase{"TwoDigitYearOf1928In2003",
                   "jan03frl_slice.txt",
                   "1001710",
                   {{C::kName, "Vreeken, Corry"},
                    {C::kFederation, "NED"},
                    {C::kTitle, "gh"},
                    {C::kRating, "2099"},
                    {C::kGames, "0"},
                    {C::kBirthDate, "19281222"},
                    {C::kFlag, "w"}}},
        PlayerCase{"UnknownBirthdayIsBlank",
                   "jan03frl_slice.txt",
                   "13501453",
                   {{C::kName, "Kasparova, Tatiana"},
                    {C::kFederation, "BLR"},
                    {C::kRating, "2139"},
                    {C::kGames, "0"},
                    {C::kFlag, "w"}}},
        PlayerCase{"SeveralCommasInAName",
                   "jan03frl_slice.txt",
                   "700070",
                   {{C::kName, "Polgar, Judit (GM)"},
                    {C::kFederation, "HUN"},
                    {C::kTitle, "wg"},
                    {C::kRating, "2700"},
                    {C::kGames, "25"},
                    {C::kBirthDate, "19760723"},
                    {C::kFlag, "w"}}},
        PlayerCase{"JunkTitleKeptAsPublished",
                   "jan03frl_slice.txt",
                   "8603480",
                   {{C::kName, "Kan, Pengfei"},
                    {C::kFederation, "CHN"},
                    {C::kTitle, "."},
                    {C::kRating, "2201"},
                    {C::kGames, "13"},
                    {C::kBirthDate, "19871119"}}},
        PlayerCase{"January2001InactiveFlag",
                   "jan01frl_slice.txt",
                   "1701991",
                   {{C::kName, "Aaberg, Anton"},
                    {C::kFederation, "SWE"},
                    {C::kRating, "2300"},
                    {C::kGames, "0"},
                    {C::kFlag, "i"}}},
        PlayerCase{"October2001FourDigitYearAndSex",
                   "oct01frl_slice.txt",
                   "1401815",
                   {{C::kName, "Aagaard, Jacob"},
                    {C::kFederation, "DEN"},
                    {C::kSex, "M"},
                    {C::kTitle, "m"},
                    {C::kRating, "2356"},
                    {C::kGames, "7"},
                    {C::kBirthDate, "19730731"}}},
        PlayerCase{"October2001UnknownBirthday",
                   "oct01frl_slice.txt",
                   "2218682",
                   {{C::kName, "Aalders, Hendricus"},
                    {C::kFederation, "ESP"},
                    {C::kSex, "M"},
                    {C::kRating, "2064"},
                    {C::kGames, "0"}}},
        PlayerCase{"RapidUnknownBirthYear",
                   "rapid_feb14frl_slice.txt",
                   "10207538",
                   {{C::kName, "A E M, Doshtagir"},
                    {C::kFederation, "BAN"},
                    {C::kSex, "M"},
                    {C::kRating, "1864"},
                    {C::kGames, "0"},
                    {C::kK, "20"}}},
        PlayerCase{"RapidGrandmaster",
                   "rapid_feb14frl_slice.txt",
                   "1401815",
                   {{C::kName, "Aagaard, Jacob"},
                    {C::kFederation, "DEN"},
                    {C::kSex, "M"},
                    {C::kTitle, "GM"},
                    {C::kRating, "2502"},
                    {C::kGames, "0"},
                    {C::kK, "20"},
                    {C::kBirthYear, "1973"}}},
        PlayerCase{"BlitzWoman",
                   "blitz_jan13frl_slice.txt",
                   "5059100",
                   {{C::kName, "Aarthi G"},
                    {C::kFederation, "IND"},
                    {C::kSex, "F"},
                    {C::kRating, "1833"},
                    {C::kGames, "8"},
                    {C::kK, "20"},
                    {C::kBirthYear, "1997"},
                    {C::kFlag, "w"}}},
        PlayerCase{"Reported2005To2012",
                   "reported_2005_2012.txt",
                   "14109603",
                   {{C::kName, "Short, Sample"},
                    {C::kFederation, "GER"},
                    {C::kTitle, "f"},
                    {C::kRating, "2205"},
                    {C::kGames, "110"},
                    {C::kBirthYear, "1989"}}},
        PlayerCase{"Reported2005To2012UnknownBirthYear",
                   "reported_2005_2012.txt",
                   "10001492",
                   {{C::kName, "Ojok, Patrick"},
                    {C::kFederation, "UGA"},
                    {C::kRating, "1650"},
                    {C::kGames, "0"}}},
        PlayerCase{"ReportedCombinedFoaRealLine",
                   "reported_combined_foa.txt",
                   "6502938",
                   {{C::kName, "Acevedo Mendez, Lisseth"},
                    {C::kFederation, "ISL"},
                    {C::kSex, "F"},
                    {C::kTitle, "WIM"},
                    {C::kWomanTitle, "WIM"},
                    {C::kRating, "1795"},
                    {C::kGames, "0"},
                    {C::kK, "20"},
                    {C::kRapidRating, "1767"},
                    {C::kRapidGames, "14"},
                    {C::kRapidK, "20"},
                    {C::kBlitzRating, "1740"},
                    {C::kBlitzGames, "0"},
                    {C::kBlitzK, "20"},
                    {C::kBirthYear, "1993"},
                    {C::kFlag, "w"}}},
        PlayerCase{"ReportedCombinedFoaBlankRapid",
                   "reported_combined_foa.txt",
                   "6504450",
                   {{C::kName, "Acevedo Mendez, Oscar"},
                    {C::kFederation, "CRC"},
                    {C::kSex, "M"},
                    {C::kRating, "1779"},
                    {C::kGames, "0"},
                    {C::kK, "40"},
                    {C::kBlitzRating, "1640"},
                    {C::kBlitzGames, "0"},
                    {C::kBlitzK, "20"},
                    {C::kBirthYear, "1994"},
                    {C::kFlag, "i"}}},
        PlayerCase{"ReportedCombinedFoaZeroRatingsKeptAndBirthYearZeroUnknown",
                   "reported_combined_foa.txt",
                   "25000002",
                   {{C::kName, ",alfaifi,Wael ali qasim"},
                    {C::kFederation, "KSA"},
                    {C::kSex, "M"},
                    {C::kRating, "0"},
                    {C::kGames, "0"},
                    {C::kK, "0"},
                    {C::kRapidRating, "0"},
                    {C::kRapidGames, "0"},
                    {C::kRapidK, "0"},
                    {C::kBlitzRating, "1502"},
                    {C::kBlitzGames, "9"},
                    {C::kBlitzK, "40"}}},
        PlayerCase{"ReportedCombinedFoaEmptyName",
                   "reported_combined_foa.txt",
                   "25000004",
                   {{C::kFederation, "NON"},
                    {C::kSex, "M"},
                    {C::kRating, "1401"},
                    {C::kGames, "0"},
                    {C::kK, "40"},
                    {C::kBirthYear, "2001"}}},
        PlayerCase{"ReportedCombinedFoaOtherAndFoaTitlesAndBirthYear0000Unknown",
                   "reported_combined_foa.txt",
                   "25000001",
                   {{C::kName, "Shahade, Example"},
                    {C::kFederation, "USA"},
                    {C::kSex, "F"},
                    {C::kWomanTitle, "WFM"},
                    {C::kOtherTitles, "FA,IA"},
                    {C::kFoaTitle, "AIM"},
                    {C::kRating, "2001"},
                    {C::kGames, "5"},
                    {C::kK, "20"},
                    {C::kRapidRating, "0"},
                    {C::kRapidGames, "0"},
                    {C::kRapidK, "0"},
                    {C::kBlitzRating, "1880"},
                    {C::kBlitzGames, "3"},
                    {C::kBlitzK, "20"},
                    {C::kFlag, "w"}}},
        PlayerCase{"ReportedCombinedFoaOverflowingOtherTitles",
                   "reported_combined_foa.txt",
                   "25000006",
                   {{C::kName, "Overflow, Arbiter"},
                    {C::kFederation, "ESP"},
                    {C::kSex, "M"},
                    {C::kTitle, "FM"},
                    {C::kOtherTitles, "SI,FI,LSI,SLI,NA"},
                    {C::kFoaTitle, "AFM"},
                    {C::kRating, "2105"},
                    {C::kGames, "4"},
                    {C::kK, "20"},
                    {C::kRapidRating, "2050"},
                    {C::kRapidGames, "0"},
                    {C::kRapidK, "20"},
                    {C::kBlitzRating, "1999"},
                    {C::kBlitzGames, "0"},
                    {C::kBlitzK, "20"},
                    {C::kBirthYear, "1975"}}},
        PlayerCase{"ReportedCombinedFoaLineAfterTheOverflow",
                   "reported_combined_foa.txt",
                   "25000007",
                   {{C::kName, "After, Overflow"},
                    {C::kFederation, "ESP"},
                    {C::kSex, "M"},
                    {C::kOtherTitles, "IA"},
                    {C::kRating, "1900"},
                    {C::kGames, "0"},
                    {C::kK, "20"},
                    {C::kBirthYear, "1980"}}},
        PlayerCase{"ReportedCombinedLegacyOverflowingOtherTitles",
                   "reported_combined_legacy.txt",
                   "25000006",
                   {{C::kName, "Overflow, Arbiter"},
                    {C::kFederation, "ESP"},
                    {C::kSex, "M"},
                    {C::kTitle, "FM"},
                    {C::kOtherTitles, "SI,FI,LSI,SLI,NA"},
                    {C::kRating, "2105"},
                    {C::kGames, "4"},
                    {C::kK, "20"},
                    {C::kRapidRating, "2050"},
                    {C::kRapidGames, "0"},
                    {C::kRapidK, "20"},
                    {C::kBlitzRating, "1999"},
                    {C::kBlitzGames, "0"},
                    {C::kBlitzK, "20"},
                    {C::kBirthYear, "1975"}}},
        PlayerCase{"ReportedCombinedLegacyMixedCaseFederationBlankRatings",
                   "reported_combined_legacy.txt",
                   "25000005",
                   {{C::kName, "Nobody, Mixed"},
                    {C::kFederation, "Fid"},
                    {C::kSex, "F"},
                    {C::kRapidRating, "1466"},
                    {C::kRapidGames, "7"},
                    {C::kRapidK, "40"},
                    {C::kBirthYear, "2010"},
                    {C::kFlag, "w"}}},
        PlayerCase{"ReportedSingleFoaNameWithTwoCommas",
                   "reported_single_foa.txt",
                   "25000003",
                   {{C::kName, "Amar,, Kahtan"},
                    {C::kFederation, "IRQ"},
                    {C::kSex, "M"},
                    {C::kTitle, "CM"},
                    {C::kFoaTitle, "ACM"},
                    {C::kRating, "1651"},
                    {C::kGames, "0"},
                    {C::kK, "40"},
                    {C::kBirthYear, "1988"}}},
        PlayerCase{"ReportedSingleFoaOverflowingOtherTitles",
                   "reported_single_foa.txt",
                   "25000006",
                   {{C::kName, "Overflow, Arbiter"},
                    {C::kFederation, "ESP"},
                    {C::kSex, "M"},
                    {C::kTitle, "FM"},
                    {C::kOtherTitles, "SI,FI,LSI,SLI,NA"},
                    {C::kFoaTitle, "AFM"},
                    {C::kRating, "2105"},
                    {C::kGames, "4"},
                    {C::kK, "20"},
                    {C::kBirthYear, "1975"}}}),
    [](const ::testing::TestParamInfo<PlayerCase>& info) { return std::string(info.param.label); });

// The reader must not merge or drop players by id: a published list may hold one id on two lines,
// and choosing between them is not its task.
TEST(DuplicateIds, AreBothKeptInTheListsOrder) {
  ReadList list = ReadText(Fixture("jan03frl_slice.txt"));
  ASSERT_NE(list.reader, nullptr) << list.error;
  // The pointers stay valid because list.players isn't changed after they are taken.
  std::vector<const Player*> same;
  for (const Player& p : list.players) {
    if (p[C::kId] == "5016371") same.push_back(&p);
  }
  // Has to end the test when it fails, since both entries are indexed below.
  ASSERT_EQ(same.size(), 2u);
  // The matches were gathered in reading order, so rising line numbers show that the reader kept
  // the order of the list.
  EXPECT_LT(same[0]->line, same[1]->line);
  // The ids are equal, so the difference lies in another column. It rules out one line having been
  // delivered twice; the line number is not part of Values().
  EXPECT_NE(Values(*same[0]), Values(*same[1]));
}

}  // namespace
}  // namespace tabrin::import
