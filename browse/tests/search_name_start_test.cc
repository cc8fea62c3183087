// The name-start search (F7) over a small indexed table.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/fdbker.h"
#include "browse/tests/search_fixture.h"
#include "screen/key_codes.h"

namespace tabrin::browse {
namespace {

namespace k = screen::key;

// In name order (upper-cased, bytes unsigned): " LEADING BLANK", ADAMS,
// KARPOV, KASIMDZHANOV, KASPAROV, NU\xA4EZ (ñ), NU\xA5EZ (Ñ), and the
// deleted ZUBAREV last.
const std::vector<Player> kPlayers = {
    {"KASPAROV, GARRY"},
    {"Karpov, Anatoly"},
    {"kasimdzhanov, rustam"},
    {" LEADING BLANK"},
    {"NU\xA4"
     "EZ, JUAN"},
    {"NU\xA5"
     "EZ, PEDRO"},
    {"ZUBAREV, DELETED", true},
    {"ADAMS, MICHAEL"},
};

// One run of the search: the keys typed into the field and the record the table must then stand
// on. `name` also becomes the test's suffix, so it must be unique and hold only characters that
// GoogleTest accepts in test names.
struct SeekCase {
  const char* name;
  std::vector<int> keys;
  std::string want;  // current record's name, or "<eof>"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SeekCase's namespace.
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class NameStartSearchTest : public SearchFixture, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(NameStartSearchTest, LeavesTableOnFirstMatchingName) {
  const SeekCase& c = GetParam();
  OpenTable(kPlayers);
  PaintBrowse();
  PushKeys(c.keys);
  // The result is the same whether or not a name matched; only the table's position tells the two
  // apart.
  EXPECT_EQ(NameStartSearch(session_), BROWSE_REFRESH);
  EXPECT_EQ(CurrentName(), c.want);
  // Colour and cursor shape must come back as PaintBrowse() set them.
  EXPECT_EQ(console_.CurrentColor(), "BG/B,N/W,N/N,N/N,N/W");
  EXPECT_EQ(console_.cursor_shape(), 0);
  EXPECT_EQ(entries_.JUGW.size(), 25u);
  EXPECT_TRUE(failures_.reports.empty());
}

const SeekCase kSeekCases[] = {
    {"LowerCaseTextIsUpperCased", Cat({Typed("kasp"), {k::kEnter}}), "KASPAROV, GARRY"},
    {"FirstInNameOrder", Cat({Typed("kas"), {k::kEnter}}), "kasimdzhanov, rustam"},
    {"EnterOnEmptyGoesToFirst", {k::kEnter}, " LEADING BLANK"},
    {"EscSeeksTooAndFindsFirst", Cat({Typed("kasp"), {k::kEsc}}), " LEADING BLANK"},
    {"TextKeptByUpThenEscIsSought", Cat({Typed("ka"), {k::kUp, k::kEsc}}), "Karpov, Anatoly"},
    {"LeadingBlankIsKept", Cat({Typed(" l"), {k::kEnter}}), " LEADING BLANK"},
    {"NoLeadingBlankNoMatch", Cat({Typed("leading"), {k::kEnter}}), "<eof>"},
    {"NothingBeginsWithIt", Cat({Typed("xyz"), {k::kEnter}}), "<eof>"},
    {"DeletedRecordNeverFound", Cat({Typed("zub"), {k::kEnter}}), "<eof>"},
    {"TypedEnyeMatchesEnye", Cat({Typed("nu\xA4"), {k::kEnter}}),
     "NU\xA4"
     "EZ, JUAN"},
    {"TypedEnyeNeverMatchesCapitalEnye",
     Cat({Typed("nu\xA4"
                "ez, p"),
          {k::kEnter}}),
     "<eof>"},
    {"TwentyFiveCharactersEndWithoutEnter", Typed("kasparov, garry          "), "KASPAROV, GARRY"},
};

INSTANTIATE_TEST_SUITE_P(Keys, NameStartSearchTest, ::testing::ValuesIn(kSeekCases),
                         [](const auto& info) { return std::string(info.param.name); });

class NameStartDialogTest : public SearchFixture {};

TEST_F(NameStartDialogTest, DrawsOnlyItsBoxAndTheIndicator) {
  OpenTable(kPlayers);
  PaintBrowse();
  // The first snapshot shows the untouched field, the second the field after "kasp" and before
  // Enter.
  PushKeys(Cat({{kSnap}, Typed("kasp"), {kSnap, k::kEnter}}));
  NameStartSearch(session_);
  ASSERT_EQ(snaps_.size(), 2u);
  const screen::CellGrid& open = snaps_[0];
  ExpectChangesOnlyInside(open, {{10, 10, 16, 70}});

  for (int r = 10; r <= 16; ++r) {
    for (int c = 10; c <= 70; ++c) {
      // Columns 39 to 63 are the 25 cells of the entry field.
      const bool field = r == 13 && c >= 39 && c <= 63;
      EXPECT_EQ(open.at(r, c).attr, field ? 0x70 : 0x0E) << r << "," << c;
    }
  }
  // The frame sits inside the painted box, one row in from top and bottom and two columns in from
  // each side.
  EXPECT_EQ(open.at(11, 12).ch, 0xDA);
  EXPECT_EQ(open.at(11, 68).ch, 0xBF);
  EXPECT_EQ(open.at(15, 12).ch, 0xC0);
  EXPECT_EQ(open.at(15, 68).ch, 0xD9);
  EXPECT_EQ(Chars(open, 11, 13, 55), std::string(55, '\xC4'));
  EXPECT_EQ(open.at(13, 12).ch, 0xB3);
  EXPECT_EQ(open.at(13, 68).ch, 0xB3);
  EXPECT_EQ(Chars(open, 10, 10, 61), std::string(61, ' '));
  // The 55 columns are 26 of prompt, 25 of field and 4 blanks, so the field starts at 13 + 26 =
  // 39.
  EXPECT_EQ(Chars(open, 13, 13, 55),
            std::string("  COMIENZO DEL JUGADOR -> ") + std::string(25, ' ') + "    ");
  EXPECT_EQ(Chars(open, 0, 60, 3), "   ");
  EXPECT_EQ(open.at(0, 60).attr, 0x0E);

  EXPECT_EQ(Chars(snaps_[1], 13, 39, 25), "kasp" + std::string(21, ' '));
  // JUGW keeps the case as typed; upper-casing affects only the search.
  EXPECT_EQ(entries_.JUGW, "kasp" + std::string(21, ' '));
}

TEST_F(NameStartDialogTest, EveryRunStartsWithEmptyField) {
  OpenTable(kPlayers);
  PaintBrowse();
  // Stale text that is also shorter than the field: it must be replaced by 25 blanks before the
  // first key is read.
  entries_.JUGW = "LEFT OVER";
  PushKeys(Cat({{kSnap}, {k::kEnter}}));
  NameStartSearch(session_);
  ASSERT_EQ(snaps_.size(), 1u);
  EXPECT_EQ(Chars(snaps_[0], 13, 39, 25), std::string(25, ' '));
  EXPECT_EQ(entries_.JUGW, std::string(25, ' '));
}

TEST_F(NameStartDialogTest, StartsFromAnyRecordAndLeavesInsertModeOn) {
  OpenTable(kPlayers);
  // ADAMS comes before this position in name order, so a search that only went forward from the
  // current record would miss it.
  area_.GoBottom();
  PaintBrowse();
  PushKeys(Cat({{k::kIns}, Typed("ad"), {k::kEnter}}));
  NameStartSearch(session_);
  EXPECT_EQ(CurrentName(), "ADAMS, MICHAEL");
  EXPECT_TRUE(console_.insert_mode());
  EXPECT_EQ(Chars(console_.cells(), 0, 60, 3), "Ins");
}

}  // namespace
}  // namespace tabrin::browse
