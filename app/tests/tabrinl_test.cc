/*
 * Runs the whole program on an in-memory terminal with scripted input, then checks the exit
 * status, the final screen and the files left in the current directory. Each test queues its full
 * script before it calls RunProgram, because that call returns only once the program has ended.
 * Checkpoints queued among the keys are therefore the one place where a test can look at the
 * screen, or change the files, in the middle of a run.
 */
#include "app/tabrinl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "screen/key_codes.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_console_fixture.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_temp_dir.h"
#include "tools/dbf_writer.h"

namespace tabrin::app {
namespace {

// The program looks for its table and writes its logs in the current
// directory: each test runs in a fresh one.
class RunProgramTest : public ::testing::Test {
 protected:
  void WriteTable() {
    // The names are stored in descending order, so file order and the order of a name index
    // differ.
    ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"JUG", 'C', 20, 0}, {"ELO", 'N', 4, 0}},
                                {{{"ZAPATA, ALONSO", "2100"}}, {{"ALONSO, ZENON", "2200"}}}));
  }
  testsupport::ScopedTempDir dir_;
};

TEST_F(RunProgramTest, NormalRunEndsOnABlankWhiteOnBlueScreen) {
  WriteTable();
  screen::MemoryTerminal terminal;
  terminal.PushCheckpoint([&] {
    // The browse waits: the title screen is up and the index was built.
    EXPECT_EQ(testsupport::RowText(terminal.screen(), 1, 1, 19), "Elo Fide Enero 2003");
    EXPECT_NE(testsupport::RowText(terminal.screen(), 5).find("ALONSO, ZENON"), std::string::npos)
        << testsupport::DumpGrid(terminal.screen());
    EXPECT_TRUE(std::filesystem::exists("FIDEEN03.ntx"));
  });
  terminal.PushKey(screen::key::kEsc);
  EXPECT_EQ(RunProgram(terminal, testsupport::SystemEnv()), 0);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(testsupport::RowText(terminal.screen(), row), std::string(80, ' ')) << row;
    EXPECT_EQ(testsupport::RowAttrs(terminal.screen(), row), std::vector<uint8_t>(80, 0x17));
  }
  EXPECT_EQ(terminal.cursor().row, 0);
  EXPECT_EQ(terminal.cursor().col, 0);
  EXPECT_EQ(terminal.cursor().shape, 1);
  EXPECT_TRUE(terminal.cursor().visible);
  EXPECT_GE(terminal.restore_count(), 1);
  // The log is created empty at the start and only failures add to it, so a size of 0 shows that
  // none was logged.
  EXPECT_TRUE(std::filesystem::exists("trace.log"));
  EXPECT_EQ(std::filesystem::file_size("trace.log"), 0u);
  EXPECT_FALSE(std::filesystem::exists("error.log"));
}

TEST_F(RunProgramTest, RetryAfterTheTableAppearsGoesOnToTheBrowse) {
  screen::MemoryTerminal terminal;
  terminal.PushCheckpoint([&] {
    EXPECT_NE(testsupport::RowText(terminal.screen(), 10).find("Open error:"), std::string::npos)
        << testsupport::DumpGrid(terminal.screen());
    // The table is created while the alert waits, so the 'r' that follows retries an open that can
    // now succeed.
    WriteTable();
  });
  terminal.PushKey('r');
  terminal.PushPause();
  terminal.PushKey(screen::key::kEsc);
  EXPECT_EQ(RunProgram(terminal, testsupport::SystemEnv()), 0);
  // The entry for the first, failed open stays in the log although the retry succeeded.
  EXPECT_GT(std::filesystem::file_size("trace.log"), 0u);
  EXPECT_FALSE(std::filesystem::exists("error.log"));
}

}  // namespace
}  // namespace tabrin::app
