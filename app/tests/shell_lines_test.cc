// The texts the shell writes to the standard error stream.
#include <gtest/gtest.h>

#include "app/unrecoverable.h"

namespace tabrin::app {
namespace {

TEST(UnrecoverableLines, CaptionTextAndCallers) {
  EXPECT_EQ(UnrecoverableCaption(9000), "Unrecoverable error 9000: ");
  EXPECT_EQ(UnrecoverableLines(9000, "Not enough room for index buffer", {{"TABRINL", 44}}),
            "\nUnrecoverable error 9000: Not enough room for index buffer\n"
            "Called from TABRINL(44)\n");
  EXPECT_EQ(UnrecoverableLines(9001, "", {}), "\nUnrecoverable error 9001: \n");
}

}  // namespace
}  // namespace tabrin::app
