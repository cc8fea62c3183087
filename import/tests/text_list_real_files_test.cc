// The five real lists FIDE published, read whole: every player, no damaged
// line, and a few players checked value by value. Skipped where the lists
// are not at hand (a fresh clone has only the fixtures cut from them).
#include <gtest/gtest.h>

#include <map>

#include "import/file_source.h"
#include "import/tests/text_list_test_support.h"

namespace tabrin::import {
namespace {

// What a whole published list must come to. There is no label: the test's name is made from the
// file's name.
struct RealFile {
  // Written in the letter case of the file on disk, which matters where file names are
  // case-sensitive.
  const char* name;
  size_t players;
  const char* layout;
  const char* period;
};

void PrintTo(const RealFile& f, std::ostream* os) { *os << f.name; }

// Uses EXPECT because an ASSERT returns without a value and wouldn't compile in a function that
// returns one. When the file can't be opened, the failure is recorded with its reason and null is
// returned.
std::unique_ptr<ByteSource> OpenFile(const std::string& path) {
  std::string error;
  std::unique_ptr<FileSource> file = FileSource::Open(path, &error);
  EXPECT_NE(file, nullptr) << path << ": " << error;
  // Converts to a pointer to the base class; ownership passes to the caller and from there into
  // the reader.
  return file;
}

class RealListTest : public ::testing::TestWithParam<RealFile> {};

// Checks totals and the description only. Values are left to RealListPlayerTest, which keeps this
// test light on lists of up to 45016 players.
TEST_P(RealListTest, ReadsEveryPlayerWithoutDamage) {
  std::string path = RealList(GetParam().name);
  // An empty path means the list wasn't found. GTEST_SKIP also returns from the test, so nothing
  // below runs without a file.
  if (path.empty()) GTEST_SKIP() << "FIDE's real lists are not at hand (../shared/lists)";
  // Every player is still read in full, but only the line number is stored, so the count stays
  // right without holding all the strings in memory.
  ReadList list = ReadAll(OpenFile(path), /*keep_players=*/false);
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_FALSE(list.failed) << list.error;
  EXPECT_EQ(list.players.size(), GetParam().players);
  // The first damaged line is enough to go on; the message is built only when there is one.
  ASSERT_TRUE(list.damaged.empty())
      << "line " << list.damaged[0].line << ": " << list.damaged[0].what;
  EXPECT_EQ(list.reader->info().layout, GetParam().layout);
  EXPECT_EQ(list.reader->info().period, GetParam().period);
}

// The counts belong to exactly these files; another edition of a list needs its own number.
INSTANTIATE_TEST_SUITE_P(
    FideDownloads, RealListTest,
    ::testing::Values(
        RealFile{"jan03frl.txt", 45016, "FIDE standard list, 2001-2004 layout", "JAN03"},
        RealFile{"JAN01FRL.TXT", 36978, "FIDE standard list, 2001-2004 layout", "JAN01"},
        RealFile{"OCT01FRL.TXT", 39741, "FIDE standard list, 2001-2004 layout", "OCT01"},
        RealFile{"rapid_feb14frl.txt", 30113, "FIDE single list, 2012-2016 layout", "feb14"},
        RealFile{"blitz_jan13frl.txt", 10435, "FIDE single list, 2012-2016 layout", "jan13"}),
    [](const ::testing::TestParamInfo<RealFile>& info) {
      std::string n;
      // Stops at the first dot, so the extension is left out: "rapid_feb14frl.txt" becomes
      // "rapidfeb14frl". Files that differ only in extension or punctuation would get the same
      // name, which GoogleTest rejects.
      for (const char* c = info.param.name; *c && *c != '.'; ++c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
      }
      return n;
    });

// One player in one real list, with a chosen few of the values.
struct SpotCheck {
  const char* label;
  const char* file;
  const char* id;
  // Unlike in PlayerCase, a column left out is simply not checked. One that must be empty has to
  // be listed with "", as the flag in the blitz case of January 2013 is.
  std::vector<std::pair<Column, const char*>> values;
};

void PrintTo(const SpotCheck& c, std::ostream* os) { *os << c.label; }

class RealListPlayerTest : public ::testing::TestWithParam<SpotCheck> {};

// Reads the whole list for each case and keeps the players this time, since FindId needs their
// ids.
TEST_P(RealListPlayerTest, HasThePublishedValues) {
  std::string path = RealList(GetParam().file);
  if (path.empty()) GTEST_SKIP() << "FIDE's real lists are not at hand (../shared/lists)";
  ReadList list = ReadAll(OpenFile(path));
  ASSERT_NE(list.reader, nullptr) << list.error;
  const Player* p = FindId(list, GetParam().id);
  ASSERT_NE(p, nullptr) << "no player " << GetParam().id;
  // Goes through the listed pairs only, so a case can single out what makes its list special.
  for (const auto& [column, value] : GetParam().values) {
    EXPECT_EQ((*p)[column], value) << ColumnName(column);
  }
}

using C = Column;

// Names are compared byte for byte, with no conversion: player 1503278 has the bytes 9B and 86 in
// 2003 and plain ASCII letters in 2014. A hex escape takes in every hex digit after it, so
// "\x9Bien" works only because i is not one; before a letter from a to f the literal would have to
// be split.
INSTANTIATE_TEST_SUITE_P(
    FideDownloads, RealListPlayerTest,
    ::testing::Values(
        SpotCheck{"KasparovJanuary2003",
                  "jan03frl.txt",
                  "4100018",
                  {{C::kName, "Kasparov, Garry"},
                   {C::kRating, "2847"},
                   {C::kTitle, "g"},
                   {C::kBirthDate, "19630413"}}},
        SpotCheck{"SkoienJanuary2003InCodePage850",
                  "jan03frl.txt",
                  "1503278",
                  {{C::kName, "Sk\x9Bien, H\x86vard"},
                   {C::kRating, "2078"},
                   {C::kBirthDate, "19831107"}}},
        SpotCheck{"CarlsenJanuary2003",
                  "jan03frl.txt",
                  "1503014",
                  {{C::kTitle, "f"},
                   {C::kRating, "2279"},
                   {C::kGames, "12"},
                   {C::kBirthDate, "19901130"}}},
        SpotCheck{"KasparovJanuary2001AsMisspelt",
                  "JAN01FRL.TXT",
                  "4100018",
                  {{C::kName, "Kasparov, Gary"}, {C::kRating, "2849"}, {C::kTitle, "g"}}},
        SpotCheck{"PolgarJanuary2001",
                  "JAN01FRL.TXT",
                  "700070",
                  {{C::kName, "Polgar, Judit (GM)"},
                   {C::kTitle, "wg"},
                   {C::kRating, "2676"},
                   {C::kGames, "34"},
                   {C::kFlag, "w"}}},
        SpotCheck{"KasparovOctober2001",
                  "OCT01FRL.TXT",
                  "4100018",
                  {{C::kRating, "2838"}, {C::kSex, "M"}, {C::kBirthDate, "19630413"}}},
        SpotCheck{"PolgarOctober2001",
                  "OCT01FRL.TXT",
                  "700070",
                  {{C::kSex, "F"}, {C::kFlag, "w"}, {C::kBirthDate, "19760723"}}},
        SpotCheck{"CarlsenRapidFebruary2014",
                  "rapid_feb14frl.txt",
                  "1503014",
                  {{C::kName, "Carlsen, Magnus"},
                   {C::kTitle, "GM"},
                   {C::kRating, "2845"},
                   {C::kK, "20"},
                   {C::kBirthYear, "1990"},
                   {C::kFlag, "i"}}},
        SpotCheck{"SkoienRapidFebruary2014InAscii",
                  "rapid_feb14frl.txt",
                  "1503278",
                  {{C::kName, "Skoien, Havard"}, {C::kRating, "2086"}}},
        SpotCheck{"CarlsenBlitzJanuary2013",
                  "blitz_jan13frl.txt",
                  "1503014",
                  {{C::kRating, "2856"}, {C::kBirthYear, "1990"}, {C::kFlag, ""}}}),
    [](const ::testing::TestParamInfo<SpotCheck>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tabrin::import
