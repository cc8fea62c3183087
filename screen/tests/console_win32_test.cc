// The Windows console backend's own parts that run without a console: the
// control events the console's thread delivers, and the cursor sizes of the
// shapes. (What needs a console, the end-to-end tests check under Wine.)
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "screen/console_ctrl_win32.h"
#include "screen/console_terminal_win32.h"

namespace tabrin::screen {
namespace {

class ControlEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(wake_, nullptr);
    signals::Install(signals::Setup{wake_});
  }
  void TearDown() override {
    signals::Remove();
    CloseHandle(wake_);
  }
  bool Woken() const { return WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0; }
  HANDLE wake_ = nullptr;
};

TEST_F(ControlEventTest, CtrlBreakSetsTheBreakFlagAndWakesTheInputWait) {
  EXPECT_TRUE(signals::HandleControlEvent(CTRL_BREAK_EVENT));
  EXPECT_TRUE(Woken());
  EXPECT_EQ(signals::TakeEvents(), signals::kBreak);
  EXPECT_EQ(signals::TakeEvents(), 0u);
}

TEST_F(ControlEventTest, CtrlCIsTakenAsTheKeyAndDoesNotEndTheProgram) {
  EXPECT_TRUE(signals::HandleControlEvent(CTRL_C_EVENT));
  EXPECT_EQ(signals::TakeEvents(), signals::kCtrlC);
}

TEST_F(ControlEventTest, ClosingTheWindowWaitsForTheProgramToEnd) {
  // The handler does not return (the system would end the process at once):
  // it asks for the end and waits on its own thread, as the console's.
  std::thread console_thread([] { signals::HandleControlEvent(CTRL_CLOSE_EVENT); });
  console_thread.detach();
  ASSERT_EQ(WaitForSingleObject(wake_, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(signals::TakeEvents(), signals::kClose);
}

TEST_F(ControlEventTest, OtherEventsAreLeftToTheNextHandler) {
  EXPECT_FALSE(signals::HandleControlEvent(99));
  EXPECT_FALSE(Woken());
}

TEST(WinConsoleTerminalTest, CursorShapesAreTheConsoleCursorSizes) {
  EXPECT_EQ(WinConsoleTerminal::CursorSize(1), 12u);
  EXPECT_EQ(WinConsoleTerminal::CursorSize(2), 50u);
  EXPECT_EQ(WinConsoleTerminal::CursorSize(3), 99u);
  EXPECT_EQ(WinConsoleTerminal::CursorSize(4), 66u);
}

TEST(WinConsoleTerminalTest, WithoutAConsoleItSaysSoInOneLine) {
  // ctest runs the tests with standard input and output that are no console.
  std::string error;
  EXPECT_EQ(WinConsoleTerminal::Open(&error), nullptr);
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_TRUE(error.starts_with("tabrin needs a console: standard ")) << error;
}

}  // namespace
}  // namespace tabrin::screen
