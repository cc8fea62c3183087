// The lines that name the routines of a call chain.
#include "screen/call_chain_lines.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/memory_terminal.h"

namespace tabrin::screen {
namespace {

TEST(CancelledAtLines, RunningRoutineFirstThenItsCallers) {
  EXPECT_EQ(CancelledAtLines({{"FDBKER", 12}, {"BROWSE", 0}, {"TABRINL", 57}}),
            "\nCancelled at: FDBKER (12)\nBROWSE (0)\nTABRINL (57)\n");
  EXPECT_EQ(CancelledAtLines({{"TABRINL", 3}}), "\nCancelled at: TABRINL (3)\n");
}

TEST(CancelledAtLines, NoRoutineRunningGivesTheLabelAlone) {
  // Before the main procedure starts nothing is running: no name, and no
  // made-up line number either.
  EXPECT_EQ(CancelledAtLines({}), "\nCancelled at: \n");
}

TEST(CalledFromLine, NameAndLineWithoutABlankOrLineBreak) {
  EXPECT_EQ(CalledFromLine({"OPENTABLE", 0}), "Called from OPENTABLE(0)");
  EXPECT_EQ(CalledFromLine({"TABRINL", 44}), "Called from TABRINL(44)");
}

TEST(CancelledAtLines, TheConsoleGivesTheSameLinesForItsChain) {
  // Before the main procedure the console's chain is empty; it must not
  // make up a routine of its own ("Cancelled at:  (0)").
  MemoryTerminal terminal;
  Console console(terminal);
  EXPECT_EQ(console.CancelLines(), "\nCancelled at: \n");
  RoutineFrame main(console.chain(), "TABRINL", 40);
  RoutineFrame read(console.chain(), "JUGW", 7);
  EXPECT_EQ(console.CancelLines(), "\nCancelled at: JUGW (7)\nTABRINL (40)\n");
}

}  // namespace
}  // namespace tabrin::screen
