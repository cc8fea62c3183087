// The variants within the 2001-2004 family (and the line ends and reads of
// every list): each variant of a slice must give the same players as the
// slice itself, since the columns are found from the data.
#include <gtest/gtest.h>

#include <functional>

#include "import/tests/text_list_test_support.h"

namespace tabrin::import {
namespace {

// Splits at LF and keeps empty lines, so an index here is the line number less one. An LF at the
// very end starts no further line: "\nA\n" gives "" and "A", and so does "\nA".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t lf = text.find('\n', from);
    // The last line may lack its LF; taking the end of the text instead moves from past the end
    // below and stops the loop.
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(text.substr(from, lf - from));
    from = lf + 1;
  }
  return lines;
}

// Puts the end after every line, the last one included, so Joined(Lines(text)) gives back a text
// that ends in LF unchanged.
std::string Joined(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

// The lines of the list's header, which some variants drop or change.
size_t HeaderLines(const std::string& fixture) { return fixture == "jan03frl_slice.txt" ? 2 : 1; }

// One way to rewrite a fixture without changing what it says of any player.
struct Variant {
  const char* label;
  const char* fixture;
  // Gets the fixture's text and the number of its header lines; most variants have no use for the
  // number.
  std::function<std::string(const std::string&, size_t header_lines)> make;
  // The piece size given to the source of the rewritten text. Left out, it sets no limit; with 7,
  // lines are split across many reads.
  size_t piece = SIZE_MAX;
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.label; }

class OldListVariantTest : public ::testing::TestWithParam<Variant> {};

// The unchanged fixture, read in the same test, is the yardstick, so no expected values are
// written down here. Line numbers are not compared, since dropping or adding a first line shifts
// them.
TEST_P(OldListVariantTest, GivesTheSamePlayers) {
  std::string original = Fixture(GetParam().fixture);
  ReadList want = ReadText(original);
  ASSERT_NE(want.reader, nullptr) << want.error;
  ReadList got =
      ReadText(GetParam().make(original, HeaderLines(GetParam().fixture)), GetParam().piece);
  ASSERT_NE(got.reader, nullptr) << got.error;
  EXPECT_TRUE(got.damaged.empty()) << got.damaged[0].what;
  EXPECT_EQ(got.reader->info().columns, want.reader->info().columns);
  // Must end the test on a difference, because the loop indexes both lists with the same i.
  ASSERT_EQ(got.players.size(), want.players.size());
  for (size_t i = 0; i < want.players.size(); ++i) {
    // Stops at the first difference: a column found in the wrong place would otherwise fail for
    // nearly every player.
    ASSERT_EQ(Values(got.players[i]), Values(want.players[i])) << "player " << i;
  }
}

// Leaves the reader nothing but player lines, so columns and layout must be found without labels.
std::string WithoutHeader(const std::string& text, size_t header) {
  std::vector<std::string> lines = Lines(text);
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(header));
  return Joined(lines);
}

std::string EmptyLineFirst(const std::string& text, size_t) { return "\n" + text; }

// Both labels take nine characters, "CODE" being filled up with five blanks, so the other labels
// keep their places. If the label weren't in the text, replace would throw and fail the test.
std::string CodeForIdNumber(const std::string& text, size_t) {
  std::string t = text;
  size_t at = t.find("ID_NUMBER");
  t.replace(at, 9, "CODE     ");
  return t;
}

std::string EveryLineMovedRight(const std::string& text, size_t) {
  std::vector<std::string> lines = Lines(text);
  for (std::string& l : lines) {
    // The header moves along with the players. Empty lines stay empty, so the first line of the
    // January 2003 slice is still blank.
    if (!l.empty()) l = "   " + l;
  }
  return Joined(lines);
}

std::string Crlf(const std::string& text, size_t) { return Joined(Lines(text), "\r\n"); }

// Takes off the last byte, which must be the LF.
std::string NoLastLineEnd(const std::string& text, size_t) {
  return text.substr(0, text.size() - 1);
}

std::string TrailingBlanksLost(const std::string& text, size_t) {
  std::vector<std::string> lines = Lines(text);
  // For a line of blanks alone find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole line is erased.
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return Joined(lines);
}

std::string AsIs(const std::string& text, size_t) { return text; }

// dd.mm.19yy written dd.mm.yy, as the lists of 2002-2004 do.
std::string ShortBirthdays(const std::string& text, size_t) {
  std::vector<std::string> lines = Lines(text);
  for (std::string& l : lines) {
    size_t at = l.find(".19");
    // Accepts ".19" only as the second dot of a date, with the first dot three places before it;
    // at >= 5 leaves room for dd.mm. The replacement is as long as the year, so the flag stays in
    // place: "31.07.1973" becomes "31.07.73  ".
    if (at != std::string::npos && at >= 5 && l[at - 3] == '.')
      l.replace(at + 1, 4, l.substr(at + 3, 2) + "  ");
  }
  return Joined(lines);
}

// Each replacement is as long as what it replaces, 7 and 9 characters, so only the labels change
// and not the columns under them.
std::string LabelsApart(const std::string& text, size_t) {
  std::string t = text;
  t.replace(t.find("TitlFed"), 7, "Tit Fed");
  t.replace(t.find("GamesBorn"), 9, "Gms  Born");
  return t;
}

// The slices differ in header, birthday and sex columns, so most changes are tried on more than
// one of them.
INSTANTIATE_TEST_SUITE_P(
    Variants, OldListVariantTest,
    ::testing::Values(
        Variant{"January2003WithoutHeader", "jan03frl_slice.txt", WithoutHeader},
        Variant{"January2001WithoutHeader", "jan01frl_slice.txt", WithoutHeader},
        Variant{"October2001WithoutHeader", "oct01frl_slice.txt", WithoutHeader},
        Variant{"January2001WithEmptyFirstLine", "jan01frl_slice.txt", EmptyLineFirst},
        Variant{"January2001HeaderSaysCode", "jan01frl_slice.txt", CodeForIdNumber},
        Variant{"January2003HeaderSaysCode", "jan03frl_slice.txt", CodeForIdNumber},
        Variant{"January2003ColumnsElsewhere", "jan03frl_slice.txt", EveryLineMovedRight},
        Variant{"October2001ColumnsElsewhere", "oct01frl_slice.txt", EveryLineMovedRight},
        Variant{"January2003WithCrlfLineEnds", "jan03frl_slice.txt", Crlf},
        Variant{"RapidWithCrlfLineEnds", "rapid_feb14frl_slice.txt", Crlf},
        Variant{"January2003WithoutLastLineEnd", "jan03frl_slice.txt", NoLastLineEnd},
        Variant{"January2003WithTrailingBlanksLost", "jan03frl_slice.txt", TrailingBlanksLost},
        Variant{"October2001WithTrailingBlanksLost", "oct01frl_slice.txt", TrailingBlanksLost},
        Variant{"BlitzWithTrailingBlanksLost", "blitz_jan13frl_slice.txt", TrailingBlanksLost},
        Variant{"October2001WithShortBirthdaysAndSex", "oct01frl_slice.txt", ShortBirthdays},
        Variant{"Reported2005To2012WithoutHeader", "reported_2005_2012.txt", WithoutHeader},
        Variant{"Reported2005To2012WithLabelsApart", "reported_2005_2012.txt", LabelsApart},
        Variant{"January2003ReadSevenBytesAtATime", "jan03frl_slice.txt", AsIs, 7},
        Variant{"RapidReadSevenBytesAtATime", "rapid_feb14frl_slice.txt", AsIs, 7}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.label); });

// The period comes from the header alone; without one it is empty, not guessed.
TEST(OldListWithoutHeader, HasNoPeriod) {
  ReadList list = ReadText(WithoutHeader(Fixture("jan03frl_slice.txt"), 2));
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_EQ(list.reader->info().period, "");
}

TEST(OldListLineNumbers, CountTheHeaderAndBlankLines) {
  ReadList list = ReadText(Fixture("jan03frl_slice.txt"));
  ASSERT_NE(list.reader, nullptr) << list.error;
  ASSERT_FALSE(list.players.empty());
  // Line 1 is empty, line 2 the header.
  EXPECT_EQ(list.players[0].line, 3u);
  // Two lines before the first player and 222 players make 224.
  EXPECT_EQ(list.players.back().line, 224u);
}

// A two-digit year is of the century that makes the player five at least
// in the list's year.
struct BirthdayCase {
  const char* label;
  const char* period;  // in the header; "" for a list without one
  // Exactly eight characters, as it is written over a birthday in place.
  const char* written;
  const char* read;
};

void PrintTo(const BirthdayCase& c, std::ostream* os) { *os << c.label; }

class TwoDigitYearTest : public ::testing::TestWithParam<BirthdayCase> {};

// Changes the header's period and the first player's birthday in the real slice, so the century is
// worked out as in a full list.
TEST_P(TwoDigitYearTest, ReadsTheCenturyOfAPlayerOfFiveAtLeast) {
  std::vector<std::string> lines = Lines(Fixture("jan03frl_slice.txt"));
  lines[1].replace(lines[1].find("JAN03"), 5, GetParam().period);
  // Comes after the replacement because that one needs lines[1] to be the header still. Both lines
  // go, and the first player moves from index 2 to 0.
  if (std::string(GetParam().period).empty()) lines.erase(lines.begin(), lines.begin() + 2);
  size_t first = std::string(GetParam().period).empty() ? 0 : 2;
  // Makes sure that the birthday really stands at 64 before it is overwritten; a changed slice
  // fails here and not with a puzzling date.
  ASSERT_EQ(lines[first].substr(64, 8), "01.09.67");
  lines[first].replace(64, 8, GetParam().written);
  ReadList list = ReadText(Joined(lines));
  ASSERT_NE(list.reader, nullptr) << list.error;
  ASSERT_FALSE(list.players.empty());
  EXPECT_EQ(list.players[0][Column::kBirthDate], GetParam().read);
}

// In 2003 the year 01 would make a child of two, so it is 1901. In 2010 the year 03 gives seven,
// so 2003, but 06 gives four, so 1906. Without a period the list counts as one of 2004: 00 would
// give four and becomes 1900.
INSTANTIATE_TEST_SUITE_P(
    Birthdays, TwoDigitYearTest,
    ::testing::Values(BirthdayCase{"Of1928In2003", "JAN03", "22.12.28", "19281222"},
                      BirthdayCase{"Of1997In2003", "JAN03", "31.12.97", "19971231"},
                      BirthdayCase{"Of1901In2003NotAChildOfTwo", "JAN03", "15.06.01", "19010615"},
                      BirthdayCase{"Of2003In2010", "JAN10", "01.02.03", "20030201"},
                      BirthdayCase{"Of1906In2010", "JAN10", "01.02.06", "19060201"},
                      BirthdayCase{"Of1999WithoutPeriodTakenAs2004", "", "05.05.99", "19990505"},
                      BirthdayCase{"Of1900WithoutPeriodTakenAs2004", "", "05.05.00", "19000505"},
                      BirthdayCase{"UnknownIsBlank", "JAN03", "  .  .  ", ""}),
    [](const ::testing::TestParamInfo<BirthdayCase>& info) {
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace tabrin::import
