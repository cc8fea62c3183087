/*
 * Checks three pieces of the settings: IsOnText's reading of a text as on or off, the values F_INI
 * puts into a Settings, and the list of texts SettingsLines makes from one. The listing test calls
 * F_INI first and then lists an untouched Settings, so that the two results show which values come
 * from F_INI.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "testsupport/unit_console_fixture.h"

namespace tabrin::app {
namespace {

TEST(IsOnText, OnlyATextBeginningWithOnIsOn) {
  EXPECT_TRUE(IsOnText("ON"));
  EXPECT_TRUE(IsOnText("on"));
  // The first two letters decide, in any letter case; what follows them has no effect.
  EXPECT_TRUE(IsOnText("oN and more"));
  EXPECT_FALSE(IsOnText("OFF"));
  EXPECT_FALSE(IsOnText("O"));
  EXPECT_FALSE(IsOnText(""));
  // Leading blanks are not skipped, so this text is off.
  EXPECT_FALSE(IsOnText(" ON"));
}

TEST(F_INI, MakesTheFiveSettings) {
  Settings s;
  testsupport::ConsoleFixture screen;
  const screen::CallChain& chain = screen.console.chain();
  EXPECT_EQ(F_INI(screen.console, nullptr, s), 0);
  EXPECT_EQ(s.date_format, "dd-mm-yy");
  EXPECT_TRUE(s.escape);
  EXPECT_TRUE(s.deleted);
  EXPECT_TRUE(s.wrap);
  EXPECT_FALSE(s.confirm);
  // chain refers to the console's own call chain, so depth 0 shows that F_INI leaves no routine on
  // it.
  EXPECT_EQ(chain.depth(), 0u);

  Settings century;
  // F_INI reads century, so it must be set before the call.
  century.century = true;
  F_INI(screen.console, nullptr, century);
  EXPECT_EQ(century.date_format, "dd-mm-yyyy");
}

TEST(SettingsLines, ThirtyThreeLinesFirstColumnThenSecond) {
  Settings s;
  testsupport::ConsoleFixture screen;
  F_INI(screen.console, nullptr, s);
  // Colour, cursor and insert state come from the second argument, not from Settings; they show up
  // in entries 13, 14 and 25.
  const std::vector<std::string> lines = SettingsLines(s, {"BG/B,N/W,N/N,N/N,N/W", 0, true});
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[0], "Exact is :Off");
  EXPECT_EQ(lines[3], "Date Format is :dd-mm-yy");
  EXPECT_EQ(lines[10], "Deleted is :On");
  EXPECT_EQ(lines[13], "Color is :BG/B,N/W,N/N,N/N,N/W");
  EXPECT_EQ(lines[14], "Cursor is :0");
  EXPECT_EQ(lines[17], "AltFile is :");
  EXPECT_EQ(lines[18], "Device is :SCREEN");
  EXPECT_EQ(lines[23], "Confirm is :Off");
  EXPECT_EQ(lines[24], "Escape is :On");
  EXPECT_EQ(lines[25], "Insert is :On");
  EXPECT_EQ(lines[29], "Delimchars em :::");
  EXPECT_EQ(lines[30], "Wrap is :On");
  EXPECT_EQ(lines[32], "MCenter is :Off");
  // Before F_INI the start-up values show.
  const std::vector<std::string> startup = SettingsLines(Settings{}, {"W/N", 1, false});
  EXPECT_EQ(startup[10], "Deleted is :Off");
  EXPECT_EQ(startup[30], "Wrap is :Off");
  EXPECT_EQ(startup[25], "Insert is :Off");
}

}  // namespace
}  // namespace tabrin::app
