// The colour-string grammar, its canonical form and the Console's colour
// operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/console.h"
#include "testsupport/unit_console_fixture.h"

namespace tabrin::screen {
namespace {

struct ColorCase {
  const char* start;   // the table before, as a canonical string
  const char* colors;  // the string applied
  const char* after;   // the table after, canonical
};

std::vector<uint8_t> TableOf(const char* canonical) {
  std::vector<uint8_t> table;
  ApplyColorString(table, "");
  ApplyColorString(table, canonical);
  return table;
}

constexpr const char* kStart = "W/N,N/W,N/N,N/N,N/W";
constexpr const char* kMain = "BG/B,N/W,N/N,N/N,N/W";

const ColorCase kCases[] = {
    // The strings the program sets.
    {kStart, "BG/B", kMain},
    {kMain, "GR+/N", "GR+/N,N/W,N/N,N/N,N/W"},
    {kMain, "W/B", "W/B,N/W,N/N,N/N,N/W"},
    {kMain, "N/BG", "N/BG,N/W,N/N,N/N,N/W"},
    {kMain, "G*", "G/N*,N/W,N/N,N/N,N/W"},
    {kMain, "W+/R", "W+/R,N/W,N/N,N/N,N/W"},
    // Letter order and combinations: the sum of the bits, any order.
    {kStart, "GR/RB", "GR/BR,N/W,N/N,N/N,N/W"},
    {kStart, "RG/BR", "GR/BR,N/W,N/N,N/N,N/W"},
    {kStart, "BGR/RGB", "W/W,N/W,N/N,N/N,N/W"},
    // W and N set rather than add; a later letter adds to them.
    {kStart, "GW/BN", "W/N,N/W,N/N,N/N,N/W"},
    {kStart, "NB/NR", "B/R,N/W,N/N,N/N,N/W"},
    // A repeated letter adds again (B + B is green).
    {kStart, "BB", "G/N,N/W,N/N,N/N,N/W"},
    // Lower case works like upper case.
    {kStart, "g*", "G/N*,N/W,N/N,N/N,N/W"},
    {kStart, "bg/b", kMain},
    {kStart, "gr+/n", "GR+/N,N/W,N/N,N/N,N/W"},
    // + and * wherever they stand in the pair.
    {kStart, "+W/B", "W+/B,N/W,N/N,N/N,N/W"},
    {kStart, "W/B+", "W+/B,N/W,N/N,N/N,N/W"},
    {kStart, "*W/B", "W/B*,N/W,N/N,N/N,N/W"},
    {kStart, "+", "N+/N,N/W,N/N,N/N,N/W"},
    // No "/": foreground only, background 0. Nothing before "/": black.
    {kStart, "R", "R/N,N/W,N/N,N/N,N/W"},
    {kStart, "/W", "N/W,N/W,N/N,N/N,N/W"},
    {kStart, "/", "N/N,N/W,N/N,N/N,N/W"},
    // A second "/" in one pair is skipped.
    {kStart, "R/B/G", "R/BG,N/W,N/N,N/N,N/W"},
    // Digits: the number modulo 16; bit 3 is the bright bit of its side.
    {kStart, "14/1", "GR+/B,N/W,N/N,N/N,N/W"},
    {kStart, "7/15", "W/W*,N/W,N/N,N/N,N/W"},
    {kStart, "16/17", "N/B,N/W,N/N,N/N,N/W"},
    {kStart, "000003/2", "BG/G,N/W,N/N,N/N,N/W"},
    // Six digits make one number; a seventh starts the next (1 here).
    {kStart, "1000001", "B/N,N/W,N/N,N/N,N/W"},
    // A digit run sets the colour; letters after it add.
    {kStart, "1G/4B", "BG/BR,N/W,N/N,N/N,N/W"},
    // Unknown characters and blanks are skipped.
    {kStart, " W / B ", "W/B,N/W,N/N,N/N,N/W"},
    {kStart, "Wz/#B", "W/B,N/W,N/N,N/N,N/W"},
    {kStart, "Z", "N/N,N/W,N/N,N/N,N/W"},
    // I swaps foreground and background at the end of the pair; U and X
    // are accepted and change nothing.
    {kStart, "I", "N/N,N/W,N/N,N/N,N/W"},
    {kStart, "GR+/BI", "B/GR*,N/W,N/N,N/N,N/W"},
    {kStart, "IW/B", "B/W,N/W,N/N,N/N,N/W"},
    {kStart, "UW/B", "W/B,N/W,N/N,N/N,N/W"},
    {kStart, "W/BX", "W/B,N/W,N/N,N/N,N/W"},
    // An empty pair leaves its slot; 1-3 pairs copy slot 2 into slot 5.
    {kMain, ",W+/R", "BG/B,W+/R,N/N,N/N,W+/R"},
    {kMain, ",,R", "BG/B,N/W,R/N,N/N,N/W"},
    {kMain, ",  ,R", "BG/B,N/W,R/N,N/N,N/W"},
    {"W/N,R/G,N/N,N/N,B/N", "GR/N", "GR/N,R/G,N/N,N/N,R/G"},
    {"W/N,R/G,N/N,N/N,B/N", "GR/N,", "GR/N,R/G,N/N,N/N,R/G"},
    {"W/N,R/G,N/N,N/N,B/N", ",,", "W/N,R/G,N/N,N/N,R/G"},
    // Four or more pairs: slot 5 keeps its own value or its own pair's.
    {"W/N,R/G,N/N,N/N,B/N", "GR/N,,,", "GR/N,R/G,N/N,N/N,B/N"},
    {"W/N,R/G,N/N,N/N,B/N", "1,2,3,4,5", "B/N,G/N,BG/N,R/N,BR/N"},
    // More pairs than slots lengthen the table; slots past the string stay.
    {kStart, "1,2,3,4,5,6,7", "B/N,G/N,BG/N,R/N,BR/N,GR/N,W/N"},
    {"B/N,G/N,BG/N,R/N,BR/N,GR/N,W/N", "W/B", "W/B,G/N,BG/N,R/N,G/N,GR/N,W/N"},
    {kStart, ",,,,,,R", "W/N,N/W,N/N,N/N,N/W,N/N,R/N"},
    // "" resets slots 1-5 first and then counts as one empty pair.
    {"GR+/N,W/R,B/B,G/G,R/R", "", kStart},
    {"B/N,G/N,BG/N,R/N,BR/N,GR/N,W/N", "", "W/N,N/W,N/N,N/N,N/W,GR/N,W/N"},
};

TEST(ColorStringTest, TableOfCases) {
  for (const ColorCase& c : kCases) {
    std::vector<uint8_t> table = TableOf(c.start);
    ASSERT_EQ(CanonicalColorString(table), c.start) << "bad start state " << c.start;
    ApplyColorString(table, c.colors);
    EXPECT_EQ(CanonicalColorString(table), c.after)
        << "start " << c.start << " applying \"" << c.colors << "\"";
  }
}

TEST(ColorStringTest, AttributeBytesOfTheProgramsStrings) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"BG/B", 0x13}, {"GR+/N", 0x0E}, {"W/B", 0x17},  {"N/BG", 0x30},
      {"G*", 0x82},   {"g*", 0x82},    {"W+/R", 0x4F}, {"W+/B", 0x1F},
  };
  for (const auto& [colors, attr] : cases) {
    std::vector<uint8_t> table;
    ApplyColorString(table, colors);
    EXPECT_EQ(table[0], attr) << colors;
  }
}

TEST(ColorStringTest, CanonicalFormRoundTripsEveryAttribute) {
  for (int attr = 0; attr < 256; ++attr) {
    std::vector<uint8_t> table(5, 0);
    table[0] = static_cast<uint8_t>(attr);
    table[3] = static_cast<uint8_t>(255 - attr);
    std::vector<uint8_t> copy(5, 0xAA);
    ApplyColorString(copy, CanonicalColorString(table));
    EXPECT_EQ(copy, table) << CanonicalColorString(table);
  }
}

TEST(ColorStringTest, ColorPairTrimsAndCountsFromZero) {
  const char* colors = " W/N , N/W,,GR+/B  ,N/W";
  EXPECT_EQ(Console::ColorPair(colors, 0), "W/N");
  EXPECT_EQ(Console::ColorPair(colors, 1), "N/W");
  EXPECT_EQ(Console::ColorPair(colors, 2), "");
  EXPECT_EQ(Console::ColorPair(colors, 3), "GR+/B");
  EXPECT_EQ(Console::ColorPair(colors, 4), "N/W");
  EXPECT_EQ(Console::ColorPair(colors, 5), "");
  EXPECT_EQ(Console::ColorPair(colors, -1), "");
  EXPECT_EQ(Console::ColorPair("", 0), "");
  EXPECT_EQ(Console::ColorPair("BG/B", 0), "BG/B");
  EXPECT_EQ(Console::ColorPair("BG/B", 1), "");
}

TEST(ConsoleColorTest, StartsWithTheDefaultTable) {
  testsupport::ConsoleFixture f;
  EXPECT_EQ(f.console.CurrentColor(), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(f.console.standard_attr(), 0x07);
  EXPECT_EQ(f.console.SlotAttr(2), 0x70);
  EXPECT_EQ(f.console.SlotAttr(5), 0x70);
  EXPECT_EQ(f.console.SlotAttr(0), 0);
  EXPECT_EQ(f.console.SlotAttr(6), 0);
}

TEST(ConsoleColorTest, SetColorReturnsThePreviousTableAndRestoresIt) {
  testsupport::ConsoleFixture f;
  f.console.SetColor("BG/B");
  EXPECT_EQ(f.console.CurrentColor(), "BG/B,N/W,N/N,N/N,N/W");
  std::string saved = f.console.SetColor("GR+/N");
  EXPECT_EQ(saved, "BG/B,N/W,N/N,N/N,N/W");
  EXPECT_EQ(f.console.CurrentColor(), "GR+/N,N/W,N/N,N/N,N/W");

  f.console.SetColor("1,2,3,4,5");
  std::string five = f.console.SetColor("W/R,R/W");
  EXPECT_EQ(f.console.CurrentColor(), "W/R,R/W,BG/N,R/N,R/W");
  f.console.SetColor(five);
  EXPECT_EQ(f.console.CurrentColor(), "B/N,G/N,BG/N,R/N,BR/N");
}

TEST(ConsoleColorTest, SettingAColourSendsNothing) {
  testsupport::ConsoleFixture f;
  f.console.SetColor("W+/R");
  EXPECT_EQ(f.terminal.present_count(), 0);
}

}  // namespace
}  // namespace tabrin::screen
