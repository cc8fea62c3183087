// The XML reader against small made-up lists in the reported layout (no
// real XML list is at hand), on whichever parser the build has.
#include "import/xml_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "import/memory_source.h"
#include "import/tests/fixtures.h"

namespace tabrin::import {
namespace {

// What one reading of a list gave. Where the open fails, only the error is set.
struct Read {
  std::vector<Player> players;
  std::vector<ListReader::Damage> damaged;
  std::string error;  // of the open or of a later read
  ListInfo info;
  Conversions conversions;
};

// Chooses between the two functions that open a list, so that their results can be compared.
enum class Way { kFastPathToo, kParsedOnly };

// Opens the list from memory and calls Next until it returns something other than a player or a
// damaged one. A damaged player does not end the loop, so players and damages are each in list
// order, but how they interleave is lost. An empty error means that the list was read to its end.
Read ReadAll(std::string bytes, size_t piece = SIZE_MAX, Way way = Way::kFastPathToo) {
  Read r;
  auto source = std::make_unique<MemorySource>(std::move(bytes), piece);
  std::unique_ptr<ListReader> reader = way == Way::kParsedOnly
                                           ? OpenXmlListParsedOnly(std::move(source), &r.error)
                                           : OpenXmlList(std::move(source), &r.error);
  if (reader == nullptr) return r;
  r.info = reader->info();
  // One Player serves all calls and is copied after each, so a value left over from the player
  // before would show in the results.
  Player p;
  for (;;) {
    const ListReader::Result result = reader->Next(&p);
    if (result == ListReader::Result::kPlayer) {
      r.players.push_back(p);
    } else if (result == ListReader::Result::kDamaged) {
      // Taken before Next is called again, while it belongs to the result just returned.
      r.damaged.push_back(reader->damage());
    } else {
      if (result == ListReader::Result::kFailed) r.error = reader->error();
      break;
    }
  }
  // Asked for after the loop, so that the counts cover the whole list.
  r.conversions = reader->conversions();
  return r;
}

// The order matters: it is compared with the reader's own column order, and the values expected of
// the first player below run parallel to it.
const std::vector<Column> kCombinedColumns = {
    Column::kId,         Column::kName,       Column::kFederation,  Column::kSex,
    Column::kTitle,      Column::kWomanTitle, Column::kOtherTitles, Column::kFoaTitle,
    Column::kRating,     Column::kGames,      Column::kK,           Column::kRapidRating,
    Column::kRapidGames, Column::kRapidK,     Column::kBlitzRating, Column::kBlitzGames,
    Column::kBlitzK,     Column::kBirthYear,  Column::kFlag};

TEST(ReportedXmlList, CombinedListReadsEveryColumn) {
  const Read r = ReadAll(Fixture("reported_combined.xml"));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.info.layout, "FIDE combined list, XML");
  EXPECT_EQ(r.info.columns, kCombinedColumns);
  EXPECT_EQ(r.info.widths[Index(Column::kName)], 60);
  // This list gives a birth year and no birth date; a column that a list lacks has width 0.
  EXPECT_EQ(r.info.widths[Index(Column::kBirthDate)], 0);
  ASSERT_EQ(r.players.size(), 5u);
  const Player& p = r.players[0];
  const std::vector<std::string> expected = {"6502938", "Acevedo Mendez, Lisseth",
                                             "ISL",     "F",
                                             "WIM",     "WIM",
                                             "",        "",
                                             "1795",    "0",
                                             "20",      "1767",
                                             "14",      "20",
                                             "1740",    "0",
                                             "20",      "1993",
                                             "w"};
  for (size_t i = 0; i < kCombinedColumns.size(); ++i) {
    EXPECT_EQ(p[kCombinedColumns[i]], expected[i]) << ColumnName(kCombinedColumns[i]);
  }
  EXPECT_EQ(p.line, 1u);
  EXPECT_EQ(r.players[4].line, 5u);
  // The first player has 1767 here, so this also shows that an earlier player's value does not
  // carry over.
  EXPECT_EQ(r.players[1][Column::kRapidRating], "");
}

// XML lets nothing stand before an <?xml declaration, not even blanks, so a parser handed such
// bytes as they are would refuse a list that opens with one.
TEST(ReportedXmlList, BlanksBeforeTheListAreNoMatter) {
  const Read r = ReadAll("\r\n  " + Fixture("reported_single.xml"));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.players.size(), 2u);
}

TEST(ReportedXmlList, SingleListHasNoRapidOrBlitzColumns) {
  const Read r = ReadAll(Fixture("reported_single.xml"));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.info.layout, "FIDE single list, XML");
  // The combined list's 19 columns less the three for rapid and the three for blitz.
  EXPECT_EQ(r.info.columns.size(), 13u);
  EXPECT_EQ(r.info.widths[Index(Column::kRapidRating)], 0);
  ASSERT_EQ(r.players.size(), 2u);
  EXPECT_EQ(r.players[1][Column::kName], "Cramling, Pia");
  EXPECT_EQ(r.players[1][Column::kWomanTitle], "WGM");
  EXPECT_EQ(r.players[1][Column::kFlag], "w");
}

TEST(ReportedXmlList, NamesHaveEntitiesDecodedAndAreWrittenInCodePage850) {
  const Read r = ReadAll(Fixture("reported_combined.xml"));
  // Stops the test on a wrong count, because the lines below index players without a check of
  // their own.
  ASSERT_EQ(r.players.size(), 5u);
  EXPECT_EQ(r.players[2][Column::kName], "Sk\x9Bien, H\x86vard");
  EXPECT_EQ(r.players[3][Column::kName], "O'Brien & Sons, Pat");
  EXPECT_EQ(r.players[4][Column::kName], "Lukasiewicz, Milosz");
  // The counts run over the whole list, not one player: the two converted letters are the bytes
  // 0x9B and 0x86 in the third name.
  EXPECT_EQ(r.conversions.converted, 2u);
  EXPECT_EQ(r.conversions.transliterated, 2u);
  EXPECT_EQ(r.conversions.unmappable, 0u);
}

TEST(ReportedXmlList, UnknownBirthYearsAreBlank) {
  const Read r = ReadAll(Fixture("reported_combined.xml"));
  ASSERT_EQ(r.players.size(), 5u);
  EXPECT_EQ(r.players[3][Column::kBirthYear], "");  // 0000
  EXPECT_EQ(r.players[4][Column::kBirthYear], "");  // 0
}

TEST(ReportedXmlList, ValuesCutAcrossReadsComeOutWhole) {
  const std::string list = Fixture("reported_combined.xml");
  const Read whole = ReadAll(list);
  // Reads of one byte end at every place in the list, within tags, entities and letters alike; 7
  // and 300 cut some values and leave others whole.
  for (size_t piece : {1, 7, 300}) {
    const Read r = ReadAll(list, piece);
    ASSERT_EQ(r.error, "") << piece;
    ASSERT_EQ(r.players.size(), whole.players.size()) << piece;
    for (size_t i = 0; i < r.players.size(); ++i) {
      EXPECT_EQ(r.players[i].values, whole.players[i].values) << piece;
    }
  }
}

// Names made of letters of two and three bytes, half a megabyte of them:
// wherever a read (ours or the parser's own) ends, no letter is cut in two.
TEST(ReportedXmlList, LettersCutAcrossReadsComeOutWhole) {
  // Each round adds three letters of 2, 3 and 2 bytes, 7 in all, and expects 3 bytes back. Thirty
  // rounds make 210 bytes of UTF-8 and 90 of code page 850.
  std::string letters, expected;
  for (int i = 0; i < 30; ++i) letters += "\xC3\xA9\xE2\x80\x99\xC5\x81", expected += "\x82'L";
  std::string xml = "<playerslist>\n";
  for (int i = 0; i < 3000; ++i) {
    // The 0 to 4 letters in front shift the name against the ends of the reads. Without a shift,
    // reads of 7 bytes would meet groups of 7 bytes at the same place throughout a name, and could
    // miss the cuts inside a letter.
    xml += "<player><fideid>" + std::to_string(i + 1) + "</fideid><name>" +
           std::string(static_cast<size_t>(i % 5), 'a') + letters + "</name></player>\n";
  }
  xml += "</playerslist>\n";
  for (size_t piece : {SIZE_MAX, size_t{7}}) {
    const Read r = ReadAll(xml, piece);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.players.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
      // Names of 90 to 94 bytes are expected back whole, although the width reported for the name
      // column is 60.
      ASSERT_EQ(r.players[i][Column::kName],
                std::string(static_cast<size_t>(i % 5), 'a') + expected)
          << i;
    }
  }
}

// ---- damaged players and lists that are none ----

std::string Player1(const std::string& inner) {
  // The ID is always 1, so lists built from this repeat it; the tests count all such players,
  // which means that a repeated ID is not damage.
  return "<player><fideid>1</fideid><name>A, B</name><rating>2000</rating>" + inner + "</player>";
}

std::string OneLine(const std::string& first, const std::string& second) {
  return "<playerslist>\n" + Player1("") + "\n" + first + "\n" + second + "\n" + Player1("") +
         "\n</playerslist>\n";
}

// Here the reason is compared as a whole, so a case should hold just one fault.
struct DamageCase {
  const char* situation;
  std::string player;
  std::string what;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.situation; }

class ReportedXmlDamagedPlayerTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ReportedXmlDamagedPlayerTest, IsSkippedWithItsLineAndReason) {
  const DamageCase& c = GetParam();
  const Read r = ReadAll(OneLine(Player1(""), c.player));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.players.size(), 3u);
  ASSERT_EQ(r.damaged.size(), 1u);
  EXPECT_EQ(r.damaged[0].line, 4u);
  EXPECT_EQ(r.damaged[0].what, c.what);
}

// The list's first player has an ID, a name and a rating, and that fixes which elements later ones
// may have; this is why <rapid_rating> is damage here though it is a known element elsewhere. The
// name of 1,200 bytes is over the limit of 1,000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportedXmlDamagedPlayerTest,
    ::testing::Values(
        DamageCase{"IdNotANumber",
                   "<player><fideid>12x</fideid><name>A</name><rating>1</rating></player>",
                   "the ID is not a number"},
        DamageCase{"NoId", "<player><fideid/><name>A</name><rating>1</rating></player>",
                   "the player has no ID"},
        DamageCase{"RatingNotANumber",
                   "<player><fideid>2</fideid><name>A</name><rating>abc</rating></player>",
                   "the rating is not a number"},
        DamageCase{"RatingOutOfRange",
                   "<player><fideid>2</fideid><name>A</name><rating>12345</rating></player>",
                   "the rating is out of range"},
        DamageCase{"ElementTheFirstPlayerHasNot",
                   "<player><fideid>2</fideid><name>A</name><rating>1</rating>"
                   "<rapid_rating>1</rapid_rating></player>",
                   "an element that the list's first <player> has not"},
        DamageCase{"TwoNames",
                   "<player><fideid>2</fideid><name>A</name><name>B</name><rating>1</rating>"
                   "</player>",
                   "two <name> elements"},
        DamageCase{"ElementInsideAValue",
                   "<player><fideid>2</fideid><name>A<b>c</b></name><rating>1</rating></player>",
                   "an element inside a value"},
        DamageCase{"ValueFarTooLong",
                   "<player><fideid>2</fideid><name>" + std::string(1200, 'x') +
                       "</name><rating>1</rating></player>",
                   "a value longer than 1,000 bytes"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
      return std::string(info.param.situation);
    });

// A list that cannot be read on, as against a damaged player that is skipped. The error may come
// from the open or from a later read; ReadAll puts both in the same place.
struct FailureCase {
  const char* situation;
  std::string bytes;
  uint64_t line;     // 0 where the parsers differ on it
  std::string what;  // where it is the reader's own words, not the parser's
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.situation; }

class ReportedXmlFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportedXmlFailureTest, IsOneLineWithTheLineNumber) {
  const FailureCase& c = GetParam();
  const Read r = ReadAll(c.bytes);
  const std::string start = c.line == 0 ? "line " : "line " + std::to_string(c.line) + ": ";
  EXPECT_EQ(r.error.substr(0, start.size()), start) << r.error;
  if (!c.what.empty()) {
    // The colon in front ties the words to the start of a message part, so that they do not match
    // in the middle of one.
    EXPECT_NE(r.error.find(": " + c.what), std::string::npos) << r.error;
  }
  EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

std::string ManyPlayers(int n) {
  std::string s = "<playerslist>\n";
  for (int i = 1; i <= n; ++i) {
    s += "<player><fideid>" + std::to_string(i) + "</fideid><name>N, " + std::to_string(i) +
         "</name><rating>2000</rating></player>\n";
  }
  return s + "</playerslist>\n";
}

// Short lists fail near the start, long ones only after many good players. The first player is
// judged as soon as it ends: the case without an ID never closes its list, yet the missing ID is
// what is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportedXmlFailureTest,
    ::testing::Values(
        FailureCase{"TruncatedInTheFirstPlayers", Fixture("truncated.xml"), 5, ""},
        FailureCase{"TruncatedFarIntoTheList",
                    ManyPlayers(3000).substr(0, ManyPlayers(3000).find("<name>N, 2500")), 2501, ""},
        FailureCase{"TruncatedAfterTheLastPlayer",
                    ManyPlayers(300).substr(0, ManyPlayers(300).size() - 5), 302, ""},
        FailureCase{"BrokenTagFarIntoTheList",
                    [] {
                      std::string s = ManyPlayers(400);
                      s.replace(s.find("<name>N, 350<"), 6, "<na me>");
                      return s;
                    }(),
                    351, ""},
        FailureCase{"OtherXml", "<html>\n<body></body></html>", 1,
                    "not a FIDE list: its root element is <html>, not <playerslist>"},
        FailureCase{"NotXml", "<<<< this is no XML", 1, ""},
        FailureCase{"ListWithoutPlayers", "<playerslist>\n</playerslist>\n", 0,
                    "the list holds no <player>"},
        FailureCase{"FirstPlayerWithoutId", "<playerslist><player><name>A</name></player>", 1,
                    "not a FIDE list: its first <player> has no <fideid> or no <name>"},
        FailureCase{"DocumentTypeDeclaration",
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE playerslist [<!ENTITY a \"b\">]>\n"
                    "<playerslist></playerslist>",
                    2, ""},
        FailureCase{"ElementsNestedTooDeep",
                    "<playerslist>" +
                        [] {
                          std::string s;
                          // With the root, these make 41 levels, past the limit of 32.
                          for (int i = 0; i < 40; ++i) s += "<a>";
                          return s;
                        }(),
                    1, "elements nested more than 32 deep"},
        FailureCase{"TagLongerThanAMebibyte",
                    "<playerslist>\n<player a=\"" + std::string(3 << 20, 'x'), 2, ""}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      return std::string(info.param.situation);
    });

// ---- the fast path and the parser give the same players ----

// A list of made-up players, each written in one of the ways XML allows:
// most as FIDE writes them (the fast path, which reads the five predefined
// entities too), some with what only the parser reads (character
// references, letters above ASCII, comments, attributes, odd blanks, line
// ends), in runs long enough to go back and forth between the two;
// and now and then a damaged one, reported at its line.
TEST(ReportedXmlList, PlayersReadTheSameWhicheverWayTheyAreWritten) {
  // The line where `xml` ends so far, as XML counts lines (CR LF, LF or CR).
  auto line_now = [](const std::string& xml) {
    uint64_t line = 1;
    for (size_t i = 0; i < xml.size(); ++i) {
      if (xml[i] == '\r' || (xml[i] == '\n' && (i == 0 || xml[i - 1] != '\r'))) ++line;
    }
    return line;
  };
  // The seed is fixed and the standard defines the generator's numbers, though not those of its
  // distributions. Taking a remainder therefore gives the same list on every library, and a
  // failure can be repeated.
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playerslist>\n";
  std::vector<std::pair<std::string, std::string>> expected;  // ID, name
  std::vector<uint64_t> damaged_lines;
  for (int i = 1; i <= 2000; ++i) {
    // Every 97th player, 20 of the 2,000, gets an ID that starts with "x" and is expected among
    // the damages instead of the players.
    const bool damaged = i % 97 == 0;
    const std::string id = (damaged ? "x" : "") + std::to_string(100000 + i);
    std::string name = "Player" + std::to_string(i) + ", X";
    std::string written = name;
    // Changes every hundred players: from 100 to 199, 300 to 399 and so on about half are unusual,
    // elsewhere about one in 40.
    const bool unusual = (i / 100) % 2 == 1 ? pick(2) == 0 : pick(40) == 0;
    std::string before = "<player>", between = "", after = "</player>\n";
    if (unusual) {
      switch (pick(8)) {
        case 0:  // the five entities every document has
          written = "Player" + std::to_string(i) + " &amp; O&apos;Co &quot;&lt;&gt;&quot;, X";
          name = "Player" + std::to_string(i) + " & O'Co \"<>\", X";
          break;
        case 7:  // a character reference
          // Character 233 is U+00E9, the same letter that the next case writes as two bytes; both
          // must come out as byte 0x82.
          written += "&#233;";
          name += "\x82";
          break;
        case 1:
          written += "\xC3\xA9";
          name += "\x82";
          break;
        case 2:
          // The line end after the comment puts the player one line further down than the text
          // before it.
          before = "<!-- a comment -->\n<player>";
          break;
        case 3:
          before = "<player n=\"1\">";
          break;
        case 4:
          // Used twice in a player, so it moves all later ones down by two lines.
          between = "\r\n  ";
          break;
        case 5:
          after = "</player >\n";
          break;
        case 6:  // a line end of its own to XML
          // It follows the LF of the player before. LF and then CR are two line ends, unlike CR
          // and then LF.
          before = "\r<player>";
          break;
      }
    }
    // Only what stands before the <player> tag is added first, so that the line is counted where
    // the tag begins, after a comment or a lone CR.
    xml += before.substr(0, before.find("<player"));
    if (damaged) {
      damaged_lines.push_back(line_now(xml));
    } else {
      expected.emplace_back(id, name);
    }
    xml += before.substr(before.find("<player")) + "<fideid>" + id + "</fideid>" + between +
           "<name>" + written + "</name>" + between + "<rating/>" + after;
  }
  xml += "</playerslist>\n";
  // Whole with the fast path, in reads of 1,000 bytes with the fast path, and with the parser
  // alone. All three are held to the same expectation, so they must also agree with each other.
  for (const auto& [piece, way] :
       {std::pair{SIZE_MAX, Way::kFastPathToo}, std::pair{size_t{1000}, Way::kFastPathToo},
        std::pair{SIZE_MAX, Way::kParsedOnly}}) {
    const Read r = ReadAll(xml, piece, way);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.players.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(r.players[i][Column::kId], expected[i].first) << i;
      ASSERT_EQ(r.players[i][Column::kName], expected[i].second) << i;
    }
    ASSERT_EQ(r.damaged.size(), damaged_lines.size());
    for (size_t i = 0; i < damaged_lines.size(); ++i) {
      EXPECT_EQ(r.damaged[i].line, damaged_lines[i]) << i;
    }
  }
}

}  // namespace
}  // namespace tabrin::import
