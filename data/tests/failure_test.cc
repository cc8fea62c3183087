/*
 * Pins the text that GenericDescription gives for a numeric error code. A table of pairs becomes a
 * map, and the function is then called for a whole span of codes, so a missing text, a changed one
 * and a text under an unlisted code all fail.
 */
#include "data/failure.h"

#include <gtest/gtest.h>

#include <map>

namespace tabrin::data {
namespace {

// The comparison is exact, letter case included, so "Lock Failure" and "array access" must keep
// their uneven capitals. The gaps matter as much as the entries: 9, 10, 19, 26 to 29 and 42 to 45
// must give an empty text.
TEST(GenericDescription, EveryListedCodeAndNoOther) {
  const std::pair<int, const char*> listed[] = {{0, "Unknown error"},
                                                {1, "Argument error"},
                                                {2, "Bound error"},
                                                {3, "String overflow"},
                                                {4, "Numeric overflow"},
                                                {5, "Zero divisor"},
                                                {6, "Numeric error"},
                                                {7, "Syntax error"},
                                                {8, "Operation too complex"},
                                                {11, "Memory low"},
                                                {12, "Undefined function"},
                                                {13, "No exported method"},
                                                {14, "Variable does not exist"},
                                                {15, "Alias does not exist"},
                                                {16, "No exported variable"},
                                                {17, "Illegal characters in alias"},
                                                {18, "Alias already in use"},
                                                {20, "Create error"},
                                                {21, "Open error"},
                                                {22, "Close error"},
                                                {23, "Read error"},
                                                {24, "Write error"},
                                                {25, "Print error"},
                                                {30, "Operation not supported"},
                                                {31, "Limit exceeded"},
                                                {32, "Corruption detected"},
                                                {33, "Data type error"},
                                                {34, "Data width error"},
                                                {35, "Workarea not in use"},
                                                {36, "Workarea not indexed"},
                                                {37, "Exclusive required"},
                                                {38, "Lock required"},
                                                {39, "Write not allowed"},
                                                {40, "Append lock failed"},
                                                {41, "Lock Failure"},
                                                {46, "array access"},
                                                {47, "array assign"},
                                                {48, "array dimension"},
                                                {49, "not an array"},
                                                {50, "conditional"}};
  std::map<int, std::string> expected;
  // A code listed twice would silently keep only its later text, so each may stand in the list
  // once.
  for (const auto& [code, text] : listed) expected[code] = text;
  // Runs past both ends of the list, from 5 below its first code to 10 above its last. A code
  // added beyond 60 needs a wider range to be checked.
  for (int code = -5; code <= 60; ++code) {
    // Asks count first, since operator[] would insert an entry for a missing code: 9 expects an
    // empty text, 11 expects "Memory low". The loop goes on after a mismatch, so the code is
    // printed to tell failures apart.
    EXPECT_EQ(GenericDescription(code), expected.count(code) ? expected[code] : "") << code;
  }
  // One code far from the list, which must not fall back to some default text.
  EXPECT_EQ(GenericDescription(9000), "");
}

}  // namespace
}  // namespace tabrin::data
