/*
 * Checks the progress line: when it is written, how a shorter text covers a longer one, and how
 * the text and its numbers are formed. The fixture supplies a clock that moves only when a test
 * moves it and collects each write as one string, so timing is exact and nothing has to wait.
 */
#include "import/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabrin::import {
namespace {

class ProgressLineTest : public ::testing::Test {
 protected:
  // Both callbacks hold a pointer to the fixture, so the line must not outlive the test.
  ProgressLine Make() {
    return ProgressLine([this] { return now_; },
                        [this](std::string_view s) { written_.emplace_back(s); });
  }
  // Starts away from zero, so that a line counting from zero instead of from its making would show
  // itself too early.
  uint64_t now_ = 5000;
  std::vector<std::string> written_;
};

TEST_F(ProgressLineTest, NothingIsShownInTheFirstTenthOfASecond) {
  ProgressLine line = Make();
  now_ += 99;
  line.Update(100, 10, 1000);
  EXPECT_TRUE(written_.empty());
  line.Clear();
  EXPECT_TRUE(written_.empty());
}

// A thousand calls, one per millisecond, may write only at 100, 200 and so on up to 1000. The
// first write has 1,000 players in 0.1 s, hence 10,000 a second, and 100 of 1000 bytes, hence 10
// %.
TEST_F(ProgressLineTest, AtMostTenUpdatesASecond) {
  ProgressLine line = Make();
  for (int ms = 1; ms <= 1000; ++ms) {
    now_ += 1;
    line.Update(static_cast<uint64_t>(ms) * 10, static_cast<uint64_t>(ms), 1000);
  }
  EXPECT_EQ(written_.size(), 10u);
  EXPECT_EQ(written_.front(), "\r1,000 players, 10 %, 10,000 players/s");
  EXPECT_EQ(written_.back(), "\r10,000 players, 100 %, 10,000 players/s");
}

// The third text falls from 38 characters to 36, as 2,000,000 players over 10 s make 200,000 a
// second, so two blanks must follow it. Clearing then needs only 36 blanks, since those two are
// already blank.
TEST_F(ProgressLineTest, ShorterLineBlanksWhatTheLongerLeftAndClearWipesIt) {
  ProgressLine line = Make();
  now_ += 1000;
  line.Update(1000000, 0, 0);  // "1,000,000 players, 1,000,000 players/s"
  now_ += 1000;
  line.Update(2000000, 0, 0);  // one character more... then fewer below
  now_ += 8000;
  line.Update(2000000, 0, 0);  // "2,000,000 players, 200,000 players/s"
  ASSERT_EQ(written_.size(), 3u);
  EXPECT_EQ(written_[0], "\r1,000,000 players, 1,000,000 players/s");
  EXPECT_EQ(written_[2], "\r2,000,000 players, 200,000 players/s  ");
  line.Clear();
  EXPECT_EQ(written_.back(), "\r" + std::string(36, ' ') + "\r");
}

// A total of 0 leaves out the percentage and an elapsed time of 0 the rate, so neither is divided
// by. With both known, 45,016 players in 500 ms make 90,032 a second.
TEST(ProgressLineTextTest, PercentOnlyWhereTheSizeIsKnown) {
  EXPECT_EQ(ProgressLine::Text(45016, 3601362, 3601362, 500),
            "45,016 players, 100 %, 90,032 players/s");
  EXPECT_EQ(ProgressLine::Text(12, 1, 3, 0), "12 players, 33 %");
  EXPECT_EQ(ProgressLine::Text(12, 1, 0, 1000), "12 players, 12 players/s");
}

TEST(GroupedNumberTest, ThousandsAreSeparatedByCommas) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(45016), "45,016");
  EXPECT_EQ(GroupedNumber(2000000), "2,000,000");
}

}  // namespace
}  // namespace tabrin::import
