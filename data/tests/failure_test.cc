#include "data/failure.h"

#include <gtest/gtest.h>

namespace tabrin::data {
namespace {

// A few texts as the alert shows them, chosen for what could go wrong: the
// first and last listed codes, the ones the engine raises itself, the odd
// letter case of some, and codes in the gaps of the list.
TEST(GenericDescription, TextsOfChosenCodesAndNoneForTheGaps) {
  const std::pair<int, const char*> rows[] = {
      {0, "Unknown error"},        {21, "Open error"},           {23, "Read error"},
      {32, "Corruption detected"}, {36, "Workarea not indexed"}, {41, "Lock Failure"},
      {46, "array access"},        {50, "conditional"},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(GenericDescription(code), text) << code;
  for (int code : {-1, 9, 10, 19, 26, 29, 42, 45, 51, 9000}) {
    EXPECT_EQ(GenericDescription(code), "") << code;
  }
}

// Whatever the table holds: a text is one line without blanks at its ends.
TEST(GenericDescription, EveryTextIsOneTrimmedLine) {
  for (int code = -5; code <= 60; ++code) {
    const std::string text = GenericDescription(code);
    if (text.empty()) continue;
    EXPECT_NE(text.front(), ' ') << code;
    EXPECT_NE(text.back(), ' ') << code;
    EXPECT_EQ(text.find('\n'), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace tabrin::data
