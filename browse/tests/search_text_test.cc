// The text search with confirmation (F8) over a small indexed table.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/fdbker.h"
#include "browse/tests/search_fixture.h"
#include "screen/furniture.h"
#include "screen/key_codes.h"

namespace tabrin::browse {
namespace {

namespace k = screen::key;

constexpr char kLongName[] = "ZHUKOVA, NATALIA AND A VERY LONG NAME X";  // 39 characters

// Names containing OVA, in name order: ALEXANDROVA, DE OVANDO, KOVALENKO,
// STEFANOVA (record 4), stefanova (record 9), ZHUKOVA... The deleted
// GALLIAMOVA never shows.
const std::vector<Player> kPlayers = {
    {"KOVALENKO, IGOR"},      {"IVANCHUK, VASSILY"}, {"GALLIAMOVA, ALISA", true},
    {"STEFANOVA, ANTOANETA"}, {kLongName},           {"DE OVANDO, JUAN"},
    {"ALEXANDROVA, OLGA"},    {"TOPALOV, VESELIN"},  {"stefanova, antoaneta"},
};

// A question answered with `answer`, with a snapshot taken as it is asked.
std::vector<int> Answer(int answer) { return {kSnap, answer}; }

// One expected "¿ESTE?" box, compared cell by cell with the snapshot taken while that question
// waits for its key.
struct Question {
  std::string name;  // as shown: 34 cells
  // The answer cell before the key is handled, so it shows what the preceding question left in
  // SNW: after 'x' the next box shows 'X', because the answer field upper-cases.
  char shown_answer;
};

// Pads or cuts the name to 34 cells with RELLD, as AskAboutCurrent does. 'N' is the default
// because TextSearch sets SNW to "N" before the first question, and 'n' or Enter leaves it there.
Question Q(std::string_view name, char shown = 'N') { return {screen::RELLD(name, 34), shown}; }

// One run of the search. Only Answer() puts kSnap among the keys, so the number of snapshots is
// the number of questions asked, and `questions` must list them all in the order shown.
struct TextCase {
  const char* name;
  std::vector<int> keys;
  std::vector<Question> questions;
  std::string want;  // current record's name, or "<eof>"
  // Stays "N" unless an 's' ends the search; running into end of file after 'n', or leaving with
  // Esc, does not change it.
  std::string want_snw = "N";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TextCase's namespace;
// without it a failure prints the struct as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextSearchTest : public SearchFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextSearchTest, AsksAboutEachMatchAndStopsWhereTold) {
  const TextCase& c = GetParam();
  OpenTable(kPlayers);
  PaintBrowse();
  // The whole key sequence is queued up front, because TextSearch does not return until its reads
  // are over.
  PushKeys(c.keys);
  EXPECT_EQ(TextSearch(session_), BROWSE_REFRESH);
  EXPECT_EQ(CurrentName(), c.want);
  // ASSERT and not EXPECT: the loop below indexes both vectors with the same i, so a different
  // count has to end the test here.
  ASSERT_EQ(snaps_.size(), c.questions.size());
  for (size_t i = 0; i < snaps_.size(); ++i) {
    EXPECT_EQ(Chars(snaps_[i], 20, 19, 34), c.questions[i].name) << "question " << i;
    // Column 61 follows from the layout: the name fills 19 to 52, one cell is skipped, "¿ESTE?"
    // takes 54 to 59, another cell is skipped, and the answer comes next.
    EXPECT_EQ(snaps_[i].at(20, 61).ch, c.questions[i].shown_answer) << "question " << i;
  }
  EXPECT_EQ(entries_.SNW, c.want_snw);
  EXPECT_EQ(entries_.TEXTOW.size(), 30u);
  // The search draws in COL2W with cursor shape 1 and has to put back both the browse colours and
  // shape 0, whichever way it ended.
  EXPECT_EQ(console_.CurrentColor(), "BG/B,N/W,N/N,N/N,N/W");
  EXPECT_EQ(console_.cursor_shape(), 0);
  EXPECT_TRUE(failures_.reports.empty());
}

// Matches come in index order, not in the order of kPlayers, so "ova" asks about ALEXANDROVA first
// and needs six refusals to reach end of file. " ova" fits only DE OVANDO, the one name with a
// blank before OVA. Esc straight after typing leaves no text to find, while Up keeps the text
// first: the search then lands on the first match, but the Esc still held as last key keeps the
// question loop from starting.
const TextCase kTextCases[] = {
    {"SStopsOnFirstMatch",
     Cat({Typed("ova"), {k::kEnter}, Answer('s')}),
     {Q("ALEXANDROVA, OLGA")},
     "ALEXANDROVA, OLGA",
     "S"},
    {"CapitalSStops",
     Cat({Typed("OVA"), {k::kEnter}, Answer('S')}),
     {Q("ALEXANDROVA, OLGA")},
     "ALEXANDROVA, OLGA",
     "S"},
    {"NThenS",
     Cat({Typed("ova"), {k::kEnter}, Answer('n'), Answer('s')}),
     {Q("ALEXANDROVA, OLGA"), Q("DE OVANDO, JUAN")},
     "DE OVANDO, JUAN",
     "S"},
    {"EnterKeepsNAndGoesOn",
     Cat({Typed("ova"), {k::kEnter}, Answer(k::kEnter), Answer('s')}),
     {Q("ALEXANDROVA, OLGA"), Q("DE OVANDO, JUAN")},
     "DE OVANDO, JUAN",
     "S"},
    {"XIsShownInTheNextQuestion",
     Cat({Typed("ova"), {k::kEnter}, Answer('x'), Answer(k::kEnter), Answer('s')}),
     {Q("ALEXANDROVA, OLGA"), Q("DE OVANDO, JUAN", 'X'), Q("KOVALENKO, IGOR", 'X')},
     "KOVALENKO, IGOR",
     "S"},
    {"EscAtQuestionStopsThere",
     Cat({Typed("ova"), {k::kEnter}, Answer('n'), Answer(k::kEsc)}),
     {Q("ALEXANDROVA, OLGA"), Q("DE OVANDO, JUAN")},
     "DE OVANDO, JUAN",
     "N"},
    {"PgDnGoesOn",
     Cat({Typed("ova"), {k::kEnter}, Answer(k::kPgDn), Answer('s')}),
     {Q("ALEXANDROVA, OLGA"), Q("DE OVANDO, JUAN")},
     "DE OVANDO, JUAN",
     "S"},
    {"SameNameTwiceInIndexOrder",
     Cat({Typed("stefanova"), {k::kEnter}, Answer('n'), Answer('n')}),
     {Q("STEFANOVA, ANTOANETA"), Q("stefanova, antoaneta")},
     "<eof>"},
    {"AllRefusedEndsAtEof",
     Cat({Typed("ova"),
          {k::kEnter},
          Answer('n'),
          Answer('n'),
          Answer('n'),
          Answer('n'),
          Answer('n'),
          Answer('n')}),
     {Q("ALEXANDROVA, OLGA"), Q("DE OVANDO, JUAN"), Q("KOVALENKO, IGOR"), Q("STEFANOVA, ANTOANETA"),
      Q("stefanova, antoaneta"), Q(kLongName)},
     "<eof>"},
    {"LongNameCutTo34",
     Cat({Typed("zhukova"), {k::kEnter}, Answer('s')}),
     {Q("ZHUKOVA, NATALIA AND A VERY LONG N")},
     kLongName,
     "S"},
    {"LeadingBlankKept",
     Cat({Typed(" ova"), {k::kEnter}, Answer('s')}),
     {Q("DE OVANDO, JUAN")},
     "DE OVANDO, JUAN",
     "S"},
    {"EscAtTextAsksNothing", Cat({Typed("ova"), {k::kEsc}}), {}, "<eof>"},
    {"TextKeptByUpThenEscGoesToFirstMatchWithoutQuestion",
     Cat({Typed("ova"), {k::kUp, k::kEsc}}),
     {},
     "ALEXANDROVA, OLGA"},
    {"EmptyTextMatchesNothing", {k::kEnter}, {}, "<eof>"},
    {"BlanksOnlyAreEmpty", Cat({Typed("   "), {k::kEnter}}), {}, "<eof>"},
    {"NoMatch", Cat({Typed("xyz"), {k::kEnter}}), {}, "<eof>"},
    {"DeletedNeverShown", Cat({Typed("galliamova"), {k::kEnter}}), {}, "<eof>"},
};

// The lambda names each test after its case instead of numbering it, so case names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Keys, TextSearchTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

class TextSearchDialogTest : public SearchFixture {};

TEST_F(TextSearchDialogTest, DrawsOnlyItsBoxesAndTheIndicator) {
  OpenTable(kPlayers);
  PaintBrowse();
  // The leading kSnap captures the text box before anything is typed; the second snapshot comes
  // from Answer, with both boxes on the screen.
  PushKeys(Cat({{kSnap}, Typed("ova"), {k::kEnter}, Answer('s')}));
  TextSearch(session_);
  ASSERT_EQ(snaps_.size(), 2u);

  const screen::CellGrid& text = snaps_[0];
  ExpectChangesOnlyInside(text, {{10, 1, 16, 78}});
  for (int r = 10; r <= 16; ++r) {
    for (int c = 1; c <= 78; ++c) {
      // "BUSCAR" is written at columns 6 to 11 and one cell is skipped, so the 30-cell entry field
      // covers 13 to 42 of row 13. Only those cells have the field attribute.
      const bool field = r == 13 && c >= 13 && c <= 42;
      EXPECT_EQ(text.at(r, c).attr, field ? 0x70 : 0x0E) << r << "," << c;
    }
  }
  EXPECT_EQ(text.at(11, 3).ch, 0xDA);
  EXPECT_EQ(text.at(11, 76).ch, 0xBF);
  EXPECT_EQ(text.at(15, 3).ch, 0xC0);
  EXPECT_EQ(text.at(15, 76).ch, 0xD9);
  // The 72 cells between the box sides at columns 3 and 76: 2 blanks, "BUSCAR", a blank, the 30
  // field cells, a blank, the 29-character caption and 3 blanks.
  EXPECT_EQ(Chars(text, 13, 4, 72),
            "  BUSCAR " + std::string(30, ' ') + " DENTRO DEL NOMBRE DEL JUGADOR   ");
  EXPECT_EQ(text.at(0, 60).attr, 0x0E);

  const screen::CellGrid& question = snaps_[1];
  // The text box is not removed while the question is asked, so changes are allowed in both
  // rectangles.
  ExpectChangesOnlyInside(question, {{10, 1, 16, 78}, {18, 15, 22, 65}});
  EXPECT_EQ(Chars(question, 13, 13, 30), "ova" + std::string(27, ' '));
  for (int r = 18; r <= 22; ++r) {
    for (int c = 15; c <= 65; ++c) {
      EXPECT_EQ(question.at(r, c).attr, r == 20 && c == 61 ? 0x70 : 0x0E) << r << "," << c;
    }
  }
  EXPECT_EQ(question.at(19, 17).ch, 0xDA);
  EXPECT_EQ(question.at(19, 63).ch, 0xBF);
  EXPECT_EQ(question.at(21, 17).ch, 0xC0);
  EXPECT_EQ(question.at(21, 63).ch, 0xD9);
  // The literal is split after \xA8 because the E that follows is a hexadecimal digit and would be
  // taken into the escape.
  EXPECT_EQ(Chars(question, 20, 18, 45), " " + screen::RELLD("ALEXANDROVA, OLGA", 34) +
                                             " \xA8"
                                             "ESTE? N ");
  // Rows 18 and 22 are the cleared margin around the box, which itself spans rows 19 to 21.
  EXPECT_EQ(Chars(question, 18, 15, 51), std::string(51, ' '));
  EXPECT_EQ(Chars(question, 22, 15, 51), std::string(51, ' '));
}

// With the data in code page 850, the typed text and the name in the
// question are data (850 glyphs); the boxes and "¿ESTE?" are the program's
// own (437).
TEST_F(TextSearchDialogTest, TypedTextAndNamesShowInTheDataCodePage) {
  OpenTable({{"BJ\x9BRNSSON, OLE"}, {"SIGUR\xD0SSON, JON"}, {"HANSEN, BENT"}});
  console_.set_data_code_page(screen::CodePage::k850);
  PaintBrowse();
  PushKeys(Cat({Typed("\x9B"), {k::kEnter}, Answer('s')}));
  TextSearch(session_);
  EXPECT_EQ(CurrentName(), "BJ\x9BRNSSON, OLE");
  ASSERT_EQ(snaps_.size(), 1u);
  const screen::CellGrid& question = snaps_[0];
  EXPECT_EQ(question.at(13, 13), (screen::Cell{0x9B, 0x70, screen::CodePage::k850}));
  EXPECT_EQ(Chars(question, 20, 19, 14), "BJ\x9BRNSSON, OLE");
  // The padding blanks count as data too: the name is padded to 34 cells before WriteDataAt writes
  // it, so every one of them carries page 850.
  for (int c = 19; c < 19 + 34; ++c) {
    EXPECT_EQ(question.at(20, c).page, screen::CodePage::k850) << c;
  }
  EXPECT_EQ(question.at(20, 54), (screen::Cell{0xA8, 0x0E, screen::CodePage::k437}));
  EXPECT_EQ(question.at(19, 17).page, screen::CodePage::k437);
  EXPECT_EQ(question.at(20, 61).ch, 'N');
}

// Both entries begin with leftovers. Were SNW not reset, its "S" would keep the question loop from
// running at all, and the second snapshot would be missing.
TEST_F(TextSearchDialogTest, EveryRunStartsWithEmptyTextAndAnswerN) {
  OpenTable(kPlayers);
  PaintBrowse();
  entries_.TEXTOW = "OLD";
  entries_.SNW = "S";
  PushKeys(Cat({{kSnap}, Typed("ova"), {k::kEnter}, Answer(k::kEsc)}));
  TextSearch(session_);
  ASSERT_EQ(snaps_.size(), 2u);
  EXPECT_EQ(Chars(snaps_[0], 13, 13, 30), std::string(30, ' '));
  EXPECT_EQ(snaps_[1].at(20, 61).ch, 'N');
  EXPECT_EQ(entries_.TEXTOW, "ova" + std::string(27, ' '));
}

TEST_F(TextSearchDialogTest, SearchStartsFromTheTopWhateverIsCurrent) {
  OpenTable(kPlayers);
  // The last name in the index is ZHUKOVA, which itself contains OVA, so a search from the current
  // record would stop there and not on ALEXANDROVA.
  area_.GoBottom();
  PaintBrowse();
  PushKeys(Cat({Typed("ova"), {k::kEnter}, Answer('s')}));
  TextSearch(session_);
  EXPECT_EQ(CurrentName(), "ALEXANDROVA, OLGA");
}

TEST_F(TextSearchDialogTest, NameFieldMissingMatchesNothing) {
  OpenTable(kPlayers);
  values_.C_JUGW = "NOMBRE";
  PaintBrowse();
  // No answer is queued, since a search that ends at end of file asks nothing.
  PushKeys(Cat({Typed("ova"), {k::kEnter}}));
  EXPECT_EQ(TextSearch(session_), BROWSE_REFRESH);
  EXPECT_TRUE(area_.eof());
}

}  // namespace
}  // namespace tabrin::browse
