// Bad input: a damaged line inside a good list (kDamaged, the list goes
// on), and input that is no list at all (refused, or kFailed where it
// stops being one), each with the line and the reason.
#include <gtest/gtest.h>

#include "import/tests/text_list_test_support.h"

namespace tabrin::import {
namespace {

// One line of a slice rewritten.
struct DamageCase {
  const char* label;
  const char* fixture;
  size_t line;  // 1-based, in the fixture
  // Counted from 0, from the start of that line.
  size_t at;
  size_t length;  // bytes replaced at `at`; SIZE_MAX: the line cut at `at`
  // As long as the bytes it replaces in the cases below, so that the columns after it keep their
  // places and only the one value is bad. Not used when the line is cut.
  const char* with;
  const char* what;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

std::string Damaged(const DamageCase& c) {
  std::string text = Fixture(c.fixture);
  size_t from = 0;
  for (size_t n = 1; n < c.line; ++n) from = text.find('\n', from) + 1;
  size_t end = text.find('\n', from);
  if (c.length == SIZE_MAX) {
    // Erases up to the newline but not the newline itself, so the next line is not joined to this
    // one and the lines after it keep their numbers.
    text.erase(from + c.at, end - from - c.at);
  } else {
    text.replace(from + c.at, c.length, c.with);
  }
  return text;
}

class DamagedLineTest : public ::testing::TestWithParam<DamageCase> {};

// The untouched fixture is read as well, to give the number of players to expect: exactly one
// fewer, which shows that the reader went on after the damage.
TEST_P(DamagedLineTest, IsReportedWithItsLineAndTheRestIsRead) {
  ReadList whole = ReadText(Fixture(GetParam().fixture));
  ReadList list = ReadText(Damaged(GetParam()));
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_FALSE(list.failed);
  // Stops the test here if nothing was reported, since the next lines index the first entry.
  ASSERT_EQ(list.damaged.size(), 1u);
  EXPECT_EQ(list.damaged[0].line, GetParam().line);
  EXPECT_EQ(list.damaged[0].what, GetParam().what);
  EXPECT_EQ(list.players.size() + 1, whole.players.size());
}

// The bad digits in "10O6274" and "2O" are the letter O, not a zero. Ratings fail on either side
// of their range, and the blanks that pad "  99" to four places do not appear in the message. The
// lines cut short end before their rating or birth year column: the old list at 40, with its
// rating at 53, and the single list at 100, with its birth year at 122.
INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedLineTest,
    ::testing::Values(DamageCase{"OldListIdWithALetter", "jan03frl_slice.txt", 10, 1, 7, "10O6274",
                                 "the ID is not a number"},
                      DamageCase{"OldListRatingTooHigh", "jan03frl_slice.txt", 10, 53, 4, "9117",
                                 "the rating 9117 is out of range"},
                      DamageCase{"OldListRatingTooLow", "jan03frl_slice.txt", 10, 53, 4, "  99",
                                 "the rating 99 is out of range"},
                      DamageCase{"OldListRatingNotANumber", "jan03frl_slice.txt", 10, 53, 4, "21x7",
                                 "the rating is not a number"},
                      DamageCase{"OldListGamesNotANumber", "jan03frl_slice.txt", 10, 59, 3, "  x",
                                 "the games are not a number"},
                      DamageCase{"OldListBirthdayNotADate", "jan03frl_slice.txt", 10, 64, 8,
                                 "01-09-67", "the birthday is not a date"},
                      DamageCase{"OldListLineCutShort", "jan03frl_slice.txt", 10, 40, SIZE_MAX, "",
                                 "the line is cut short"},
                      DamageCase{"OldListIdMissing", "jan01frl_slice.txt", 20, 0, 11, "           ",
                                 "the line has no ID"},
                      DamageCase{"SingleListIdWithALetter", "rapid_feb14frl_slice.txt", 3, 0, 7,
                                 "571637X", "the ID is not a number"},
                      DamageCase{"SingleListRatingTooHigh", "rapid_feb14frl_slice.txt", 3, 109, 4,
                                 "4996", "the rating 4996 is out of range"},
                      DamageCase{"SingleListKNotANumber", "rapid_feb14frl_slice.txt", 3, 119, 2,
                                 "2O", "the K is not a number"},
                      DamageCase{"SingleListBirthYearNotAYear", "blitz_jan13frl_slice.txt", 3, 122,
                                 4, "19x0", "the birth year is not a year"},
                      DamageCase{"SingleListLineCutShort", "blitz_jan13frl_slice.txt", 3, 100,
                                 SIZE_MAX, "", "the line is cut short"},
                      DamageCase{"CombinedListBlitzRatingTooHigh", "reported_combined_foa.txt", 2,
                                 139, 4, "7740", "the blitz rating 7740 is out of range"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

// Input that is refused at once: OpenTextList gives null and one line.
struct RefusalCase {
  const char* label;
  // A std::string rather than a char pointer, because the binary case holds zero bytes, at which a
  // C string would end.
  std::string text;
  const char* error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class NotAListTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NotAListTest, IsRefusedWithTheLineAndWhy) {
  std::string error;
  std::unique_ptr<ListReader> reader =
      OpenTextList(std::make_unique<StringSource>(GetParam().text), &error);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(error, GetParam().error);
}

// The length is given explicitly, and the literal is split so that the E is not read as a further
// hex digit of \x7f. As 131 is odd, each run of 256 steps goes through all byte values, newline
// among them; the text therefore has line ends and is refused for its content, not for the length
// of a line.
std::string Binary() {
  std::string b(
      "\x7f"
      "ELF\x02\x01\x01",
      7);
  for (int i = 0; i < 3000; ++i) b += static_cast<char>((i * 131) & 0xFF);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NotAListTest,
    ::testing::Values(
        RefusalCase{"EmptyFile", "", "line 1: no rating list: the file holds no text"},
        RefusalCase{"OnlyBlankLines", "\n  \n\r\n",
                    "line 4: no rating list: the file holds no text"},
        RefusalCase{"AnotherText", "Dear reader,\nthis is a letter.\n",
                    "line 1: no FIDE rating list: neither a header nor a player"},
        RefusalCase{"Binary", Binary(),
                    "line 1: no FIDE rating list: neither a header nor a player"},
        RefusalCase{"LineFarTooLong", std::string(5000, 'x'),
                    "line 1: a line of more than 4096 bytes"},
        RefusalCase{"NumberedLinesThatAreNoPlayers", "1 one\n2 two\n3 three\n",
                    "line 1: no FIDE rating list: no columns of a rating list in its lines"},
        RefusalCase{"OldHeaderWithoutPlayers", "\nID_NUMBER NAME TITLE COUNTRY JAN03\n",
                    "line 2: no FIDE rating list: no columns of a rating list in its lines"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      return std::string(info.param.label);
    });

TEST(NotAList, LongLineWithinTheLinesReadAheadRefusesTheList) {
  std::string text = Fixture("jan03frl_slice.txt");
  size_t at = 0;
  for (int n = 1; n < 50; ++n) at = text.find('\n', at) + 1;
  text.insert(at, std::string(5000, ' ') + "\n");
  std::string error;
  EXPECT_EQ(OpenTextList(std::make_unique<StringSource>(text), &error), nullptr);
  EXPECT_EQ(error, "line 50: a line of more than 4096 bytes");
}

TEST(StopsBeingAList, AtALineFarTooLong) {
  std::string text = Fixture("rapid_feb14frl_slice.txt") + std::string(4097, 'x') + "\n";
  ReadList list = ReadText(text);
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_TRUE(list.failed);
  EXPECT_EQ(list.error, "line 186: a line of more than 4096 bytes");
  EXPECT_EQ(list.players.size(), 184u);
}

TEST(StopsBeingAList, WhenTheSourceFailsToRead) {
  std::string text = Fixture("rapid_feb14frl_slice.txt");
  // Fifteen lines take 1995 bytes, so the search from 2000 finds the end of the sixteenth and good
  // is 16 * 133 = 2128. The cut falls between two lines, which leaves no partial line to be
  // reported as damage.
  size_t good = text.find('\n', 2000) + 1;  // 15 lines and the header: 16 lines of 133 bytes
  ReadList list = ReadAll(std::make_unique<FailingSource>(text, good));
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_TRUE(list.failed);
  // The source gives -1 where its text runs out, so this must not pass for the normal end of a
  // shorter list. The line named is the one that could not be read, after the 16 that could.
  EXPECT_EQ(list.error, "line 17: input/output error");
  EXPECT_EQ(list.players.size(), 15u);
}

TEST(LongestLine, OfExactly4096BytesIsStillALine) {
  std::string text = Fixture("rapid_feb14frl_slice.txt");
  // The text is 25 bytes and the carriage return one more, which is the 26 taken off: 25 + 4070
  // blanks + 1 = 4096. The newline comes on top of that.
  text += "25000001       Long, Line" + std::string(4096 - 26, ' ') + "\r\n";
  ReadList list = ReadText(text);
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_FALSE(list.failed) << list.error;
  // Its rating and birth year are blank: a line of blanks there is no line
  // cut short, and the list keeps blank ratings as blank.
  ASSERT_EQ(list.players.size(), 185u);
  EXPECT_EQ(list.players.back()[Column::kName], "Long, Line");
}

// A Z over the first byte breaks the ID without changing the length of the text, so the second
// line is still found where it was. Each bad line costs one player and no more: 198 remain, and
// the first error does not stop the reader from reaching the second.
TEST(DamagedLines, FarApartAreEachReported) {
  std::string text = Fixture("blitz_jan13frl_slice.txt");
  for (size_t line : {5, 150}) {
    size_t at = 0;
    for (size_t n = 1; n < line; ++n) at = text.find('\n', at) + 1;
    text[at] = 'Z';
  }
  ReadList list = ReadText(text);
  ASSERT_EQ(list.damaged.size(), 2u);
  EXPECT_EQ(list.damaged[0].line, 5u);
  EXPECT_EQ(list.damaged[1].line, 150u);
  EXPECT_EQ(list.players.size(), 198u);
}

}  // namespace
}  // namespace tabrin::import
