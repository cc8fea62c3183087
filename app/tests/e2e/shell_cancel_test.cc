// Cancelling the program from the keyboard and from outside.
#include <csignal>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

using ShellCancel = ShellE2eTest;

TEST_F(ShellCancel, AltCInTheBrowseEndsWithStatusZeroAndTheCallChain) {
  WriteTable(SmallList());
  Start();
  ASSERT_TRUE(WaitForBrowse("ALONSO, ZENON")) << s_->Dump();
  // WaitForBrowse returns as soon as row 5 holds the name, so the rest of the screen may still be
  // on its way when it does.
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("<A-c>");
  EXPECT_EQ(s_->WaitExit(), 0);
  const std::string err = s_->stderr_text();
  EXPECT_TRUE(err.starts_with("\nCancelled at: ")) << err;
  // The leading newline makes TABRINL a caller on a line of its own, below the routine named after
  // "Cancelled at: ".
  EXPECT_NE(err.find("\nTABRINL ("), std::string::npos) << err;
  EXPECT_TRUE(err.ends_with(")\n")) << err;
  EXPECT_TRUE(s_->terminal_restored());
  // The screen is not cleared.
  EXPECT_EQ(s_->Text(1, 1, 19), "Elo Fide Enero 2003");
  EXPECT_FALSE(Exists("error.log"));
}

TEST_F(ShellCancel, SigtermCancelsLikeTheBreakKey) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Unix signals: a Windows program gets none";
  WriteTable(SmallList());
  Start();
  ASSERT_TRUE(WaitForBrowse("ALONSO, ZENON")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->Signal(SIGTERM);
  EXPECT_EQ(s_->WaitExit(), 0);
  const std::string err = s_->stderr_text();
  EXPECT_TRUE(err.starts_with("\nCancelled at: ")) << err;
  // Looser than the Alt-C test: TABRINL may also be the routine named on the first line.
  EXPECT_NE(err.find("TABRINL ("), std::string::npos) << err;
  EXPECT_TRUE(s_->terminal_restored());
}

TEST_F(ShellCancel, AltCInTheFailureAlertEndsWithStatusZero) {
  Start();  // no table
  ASSERT_TRUE(WaitForScreen("Open error:")) << s_->Dump();
  s_->SendKeys("<A-c>");
  // Quit in this same alert ends with status 1 and writes error.log; cancelling does neither.
  EXPECT_EQ(s_->WaitExit(), 0);
  const std::string err = s_->stderr_text();
  EXPECT_TRUE(err.starts_with("\nCancelled at: ALERTA (")) << err;
  // The chain runs from the innermost routine outwards: ALERTA, then OPENTABLE, then TABRINL.
  EXPECT_NE(err.find("\nOPENTABLE (0)\nTABRINL ("), std::string::npos) << err;
  EXPECT_TRUE(s_->terminal_restored());
  EXPECT_FALSE(Exists("error.log"));
}

}  // namespace
}  // namespace tabrin::app
