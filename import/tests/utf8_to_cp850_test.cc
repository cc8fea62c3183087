/*
 * Checks the conversion of UTF-8 to code page 850 in both directions. A table of strings gives the
 * bytes and the counts expected of each, and a loop then encodes the upper half of the code page
 * and converts it back. Each call gets its own counts, so a number compared is the work of that
 * call alone.
 */
#include "import/utf8_to_cp850.h"

#include <gtest/gtest.h>

#include <string>

#include "base/code_page_850.h"

namespace tabrin::import {
namespace {

// Picks the form by size: U+00F8 is below 0x800, so it becomes 0xC0 | 3 and 0x80 | 0x38, the bytes
// C3 B8. There is no four-byte form, so cp must be below 0x10000, as the characters of the code
// page are.
std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The situation becomes part of the test's name, so it must be unique and hold letters and digits
// only. The counts stand in the order converted, transliterated, unmappable.
struct Case {
  const char* situation;
  std::string utf8;
  std::string cp850;
  Conversions counts;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.situation; }

class Utf8ToCp850Test : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8ToCp850Test, WritesAndCounts) {
  const Case& c = GetParam();
  // Starts non-empty, so that a conversion that overwrites its output instead of appending to it
  // fails.
  std::string out = "x";
  Conversions counts;
  AppendAsCp850(c.utf8, &out, &counts);
  EXPECT_EQ(out, "x" + c.cp850);
  EXPECT_EQ(counts.converted, c.counts.converted);
  EXPECT_EQ(counts.transliterated, c.counts.transliterated);
  EXPECT_EQ(counts.unmappable, c.counts.unmappable);
}

// Some literals are split after an escape because the next letter is a hexadecimal digit: "\x80b"
// would be read as one escape. A valid start that breaks off (E2 82) gives one question mark,
// while C0 AF gives two and ED A0 80 three, one a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToCp850Test,
    ::testing::Values(
        Case{"AsciiStaysAsItIs", "Kasparov, Garry", "Kasparov, Garry", {}},
        Case{"LettersOfCodePage850BecomeTheirByte",
             "Sk\xC3\xB8ien, H\xC3\xA5vard",
             "Sk\x9Bien, H\x86vard",
             {2, 0, 0}},
        Case{"SignAboveU0100ThatCodePage850HasBecomesItsByte", "\xC4\xB1", "\xD5", {1, 0, 0}},
        Case{"LatinLettersWithoutAByteBecomeTheirBaseLetter",
             "\xC5\x81ukasz \xC5\x91 \xC8\x98tefan",
             "Lukasz o Stefan",
             {0, 3, 0}},
        Case{"LigatureBecomesTwoLetters", "\xC5\x92uvre", "OEuvre", {0, 1, 0}},
        Case{"BaseLetterThatCodePage850HasIsItsByte", "\xC7\xBD", "\x91", {0, 1, 0}},
        Case{"VietnameseLetterBecomesItsBase",
             "Nguy\xE1\xBB\x85"
             "n",
             "Nguyen",
             {0, 1, 0}},
        Case{"CombiningAccentIsDroppedAndCounted", "Jose\xCC\x81", "Jose", {0, 1, 0}},
        Case{"TypographicApostropheBecomesAscii",
             "O\xE2\x80\x99"
             "Brien",
             "O'Brien",
             {0, 1, 0}},
        Case{"CyrillicHasNoStandIn", "\xD0\x98\xD0\xB2", "??", {0, 0, 2}},
        Case{"StrayContinuationByteIsUnmappable",
             "a\x80"
             "b",
             "a?b",
             {0, 0, 1}},
        Case{"SequenceCutShortIsOneUnmappable",
             "a\xE2\x82"
             "b",
             "a?b",
             {0, 0, 1}},
        Case{"SequenceCutByTheEndIsUnmappable", "a\xC3", "a?", {0, 0, 1}},
        Case{"OverlongFormIsUnmappable", "\xC0\xAF", "??", {0, 0, 2}},
        Case{"SurrogateIsUnmappable", "\xED\xA0\x80", "???", {0, 0, 3}},
        Case{"PastTheLastCodePointIsUnmappable", "\xF4\x90\x80\x80", "????", {0, 0, 4}},
        Case{"CharacterOutsideTheBasicPlaneIsUnmappable", "\xF0\x9F\x98\x80", "?", {0, 0, 1}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.situation); });

// The way back is built from the code page's own table: every character of
// it comes back as its byte.
TEST(Utf8ToCp850, EveryCharacterOfTheCodePageComesBackAsItsByte) {
  for (int b = 0x80; b < 0x100; ++b) {
    std::string out;
    Conversions counts;
    AppendAsCp850(Utf8Of(kCodePage850High[b - 0x80]), &out, &counts);
    ASSERT_EQ(out, std::string(1, static_cast<char>(b))) << "byte " << b;
    // The right byte is not enough: a character that the page has must not be counted as
    // transliterated.
    EXPECT_EQ(counts.converted, 1u);
  }
}

}  // namespace
}  // namespace tabrin::import
