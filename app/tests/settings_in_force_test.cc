// The settings the error log prints are the settings the program works by:
// a setting changed before F_INI puts them in force changes the behaviour it
// governs and its line in the log together.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/app_context.h"
#include "app/quit_path.h"
#include "app/settings.h"
#include "browse/columns.h"
#include "data/work_area.h"
#include "screen/entry_field.h"
#include "screen/key_codes.h"
#include "testsupport/unit_console_fixture.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_scripted_failures.h"
#include "testsupport/unit_temp_dir.h"
#include "tools/dbf_writer.h"

namespace tabrin::app {
namespace {

namespace key = screen::key;

class SettingsInForceTest : public ::testing::Test {
 protected:
  SettingsInForceTest() : app_(screen_.console, testsupport::SystemEnv()) { app_.area = &area_; }

  // Three players, the second marked deleted, each with a birth date.
  void OpenTable() {
    ASSERT_TRUE(tools::WriteDbf(
        "FIDEEN03.dbf", {{"JUG", 'C', 10, 0}, {"NACIDO", 'D', 8, 0}},
        {{{"ANA", "19850312"}, false}, {{"BEA", "19900101"}, true}, {{"CLO", "20011231"}, false}}));
    ASSERT_TRUE(area_.Use("FIDEEN03"));
  }

  // The settings as F_INI makes them, then `change`: what a program whose
  // F_INI chose otherwise would have, put in force the same way.
  void MakeSettings(const std::function<void(Settings&)>& change) {
    F_INI(screen_.console, &area_, app_.settings);
    change(app_.settings);
    ApplySettings(app_.settings, screen_.console, &area_);
  }

  ErrorLogData Log() {
    QuitInfo info;
    info.message = "M";
    return CollectErrorLog(app_, info, "");
  }
  std::string LogLine(const std::string& label) {
    for (const std::string& line : Log().settings_lines) {
      if (line.starts_with(label)) return line;
    }
    return "";
  }

  // Reads a 3-character entry field bound to "ABC" after `keys`; the value
  // and the key that ended the read.
  std::pair<std::string, int> ReadField(std::initializer_list<int> keys) {
    std::string value = "ABC";
    screen_.console.MoveCursor(5, 10);
    screen::EntryField field(screen_.console, value);
    field.Display();
    screen_.terminal.PushKeys(keys);
    field.Read();
    return {value, screen_.console.LastKey()};
  }

  testsupport::ScopedTempDir dir_;
  testsupport::ConsoleFixture screen_;
  testsupport::ScriptedFailures failures_;
  data::WorkArea area_{failures_, testsupport::SystemEnv()};
  AppContext app_;
};

TEST_F(SettingsInForceTest, DeletedRecordsHiddenOrShownAsTheLogSays) {
  OpenTable();
  MakeSettings([](Settings&) {});
  EXPECT_EQ(LogLine("Deleted is :"), "Deleted is :On");
  area_.GoTop();
  area_.Skip(1);
  EXPECT_EQ(area_.recno(), 3u);
  EXPECT_FALSE(area_.LocateContains(1, "BEA"));

  MakeSettings([](Settings& s) { s.deleted = false; });
  EXPECT_EQ(LogLine("Deleted is :"), "Deleted is :Off");
  area_.GoTop();
  area_.Skip(1);
  EXPECT_EQ(area_.recno(), 2u);
  EXPECT_TRUE(area_.deleted());
  // The fast contains search follows the same rule as the walk.
  EXPECT_TRUE(area_.LocateContains(1, "BEA"));
  EXPECT_EQ(area_.recno(), 2u);
}

TEST_F(SettingsInForceTest, DatesInTheBrowseAndTheLogInTheOneFormat) {
  OpenTable();
  MakeSettings([](Settings&) {});
  EXPECT_EQ(LogLine("Date Format is :"), "Date Format is :dd-mm-yy");
  EXPECT_EQ(Log().date.size(), 8u);
  std::vector<browse::Column> columns = browse::MakeColumns(area_, 78);
  area_.GoTop();
  EXPECT_EQ(browse::ValueText(area_, columns[1]), "12-03-85");

  // The four-digit-year setting is the one thing that changes F_INI's choice.
  app_.settings.century = true;
  F_INI(screen_.console, &area_, app_.settings);
  EXPECT_EQ(LogLine("Date Format is :"), "Date Format is :dd-mm-yyyy");
  const std::string today = Log().date;
  ASSERT_EQ(today.size(), 10u) << today;
  EXPECT_EQ(today[2], '-');
  EXPECT_EQ(today[5], '-');
  columns = browse::MakeColumns(area_, 78);
  EXPECT_EQ(columns[1].value_width, 10);
  EXPECT_EQ(browse::ValueText(area_, columns[1]), "12-03-1985");
}

TEST_F(SettingsInForceTest, EscInEntryFieldsActsOrNotAsTheLogSays) {
  MakeSettings([](Settings&) {});
  EXPECT_EQ(LogLine("Escape is :"), "Escape is :On");
  EXPECT_EQ(ReadField({'x', key::kEsc}), std::make_pair(std::string("ABC"), int{key::kEsc}));

  MakeSettings([](Settings& s) { s.escape = false; });
  EXPECT_EQ(LogLine("Escape is :"), "Escape is :Off");
  // Esc is ignored: the read goes on to Enter and keeps what was typed.
  EXPECT_EQ(ReadField({'x', key::kEsc, key::kEnter}),
            std::make_pair(std::string("xBC"), int{key::kEnter}));
}

TEST_F(SettingsInForceTest, AFilledEntryFieldEndsOrWaitsAsTheLogSays) {
  MakeSettings([](Settings&) {});
  EXPECT_EQ(LogLine("Confirm is :"), "Confirm is :Off");
  EXPECT_EQ(ReadField({'x', 'y', 'z'}), std::make_pair(std::string("xyz"), int{'z'}));

  MakeSettings([](Settings& s) { s.confirm = true; });
  EXPECT_EQ(LogLine("Confirm is :"), "Confirm is :On");
  // Typing on the last position overwrites it and waits for an ending key.
  EXPECT_EQ(ReadField({'x', 'y', 'z', 'w', key::kEnter}),
            std::make_pair(std::string("xyw"), int{key::kEnter}));
}

}  // namespace
}  // namespace tabrin::app
