// The texts the shell writes to the standard error stream.
#include <gtest/gtest.h>

#include "app/cancel.h"
#include "app/unrecoverable.h"

namespace tabrin::app {
namespace {

TEST(CancelLines, RunningRoutineFirstThenItsCallers) {
  EXPECT_EQ(CancelLines({{"FDBKER", 12}, {"BROWSE", 0}, {"TABRINL", 57}}),
            "\nCancelled at: FDBKER (12)\nBROWSE (0)\nTABRINL (57)\n");
  EXPECT_EQ(CancelLines({{"TABRINL", 3}}), "\nCancelled at: TABRINL (3)\n");
}

TEST(UnrecoverableLines, CaptionTextAndCallers) {
  EXPECT_EQ(UnrecoverableCaption(9000), "Unrecoverable error 9000: ");
  EXPECT_EQ(UnrecoverableLines(9000, "Not enough room for index buffer", {{"TABRINL", 44}}),
            "\nUnrecoverable error 9000: Not enough room for index buffer\n"
            "Called from TABRINL(44)\n");
  EXPECT_EQ(UnrecoverableLines(9001, "", {}), "\nUnrecoverable error 9001: \n");
}

}  // namespace
}  // namespace tabrin::app
