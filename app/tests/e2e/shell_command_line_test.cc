// Typed with an argument at a terminal, in a directory that may hold
// anything: --help and --version answer on standard output and end; any
// other argument gets one line on standard error and status 2. Either way
// nothing is drawn (the terminal is never switched to full screen) and the
// directory is left exactly as it was.
#include <filesystem>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

using ShellCommandLine = ShellE2eTest;

bool DirectoryEmpty(const std::string& dir) { return std::filesystem::is_empty(dir); }

TEST_F(ShellCommandLine, HelpInAnEmptyDirectoryPrintsTheUsageAndLeavesItEmpty) {
  for (const char* arg : {"--help", "-h"}) {
    Start({.args = {arg}});
    EXPECT_EQ(s_->WaitExit(), 0) << arg;
    EXPECT_EQ(s_->RowText(0).rfind("usage: tabrin [--help | --version]", 0), 0u) << s_->Dump();
    EXPECT_TRUE(ScreenHas("FIDEEN03.dbf")) << s_->Dump();
    EXPECT_TRUE(ScreenHas("man tabrin")) << s_->Dump();
    EXPECT_EQ(s_->stderr_text(), "");
    EXPECT_TRUE(s_->terminal_restored());
    EXPECT_TRUE(DirectoryEmpty(dir_.path())) << arg;
  }
}

TEST_F(ShellCommandLine, VersionPrintsOneLineAndTouchesNoFile) {
  WriteTable(SmallList());
  const std::string table = Read("FIDEEN03.dbf");
  const auto modified = std::filesystem::last_write_time(Path("FIDEEN03.dbf"));
  for (const char* arg : {"--version", "-V"}) {
    Start({.args = {arg}});
    EXPECT_EQ(s_->WaitExit(), 0) << arg;
    EXPECT_EQ(s_->RowText(0).rfind("tabrin ", 0), 0u) << s_->Dump();
    EXPECT_EQ(s_->RowText(1), std::string(80, ' ')) << s_->Dump();
    EXPECT_EQ(s_->stderr_text(), "");
  }
  EXPECT_FALSE(Exists("trace.log"));
  EXPECT_FALSE(Exists("FIDEEN03.ntx"));
  EXPECT_EQ(Read("FIDEEN03.dbf"), table);
  EXPECT_EQ(std::filesystem::last_write_time(Path("FIDEEN03.dbf")), modified);
}

TEST_F(ShellCommandLine, ATableNamedOnTheCommandLineIsRefusedOnOneLineWithStatusTwo) {
  WriteTable(SmallList());
  Start({.args = {"somefile.dbf"}});
  EXPECT_EQ(s_->WaitExit(), 2);
  const std::string err = s_->stderr_text();
  EXPECT_EQ(CountOf(err, "\n"), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_NE(err.find("takes no arguments"), std::string::npos) << err;
  EXPECT_NE(err.find("FIDEEN03.dbf"), std::string::npos) << err;
  EXPECT_EQ(s_->bytes_written(), 0u) << s_->Dump();
  EXPECT_TRUE(s_->terminal_restored());
  EXPECT_FALSE(Exists("trace.log"));
  EXPECT_FALSE(Exists("error.log"));
  EXPECT_FALSE(Exists("FIDEEN03.ntx"));
}

}  // namespace
}  // namespace tabrin::app
