/*
 * Checks which index key expressions ParseKeyExpression accepts, a bare field name or UPPER around
 * one, and what it extracts from them. A second test checks that UpperAsciiInPlace changes the
 * letters a to z and no other byte value.
 */
#include "data/key_expression.h"

#include <gtest/gtest.h>

#include <string>

#include "base/upper_ascii.h"

namespace tabrin::data {
namespace {

struct Case {
  const char* text;
  bool ok;
  // Expected in capitals however the text spells it; for a rejected text, this and the flag below
  // are not compared.
  const char* field;
  bool upper;
};

TEST(KeyExpressionTest, UnderstoodFormsAndEverythingElse) {
  const Case cases[] = {
      {"JUG", true, "JUG", false},
      {"jug", true, "JUG", false},
      {"  Jug\t ", true, "JUG", false},
      {"UPPER(JUG)", true, "JUG", true},
      {"upper(jug)", true, "JUG", true},
      {" Upper ( Jug ) ", true, "JUG", true},
      {"UPPER(NAME_2)", true, "NAME_2", true},
      {"UPPER(ABCDEFGHIJ)", true, "ABCDEFGHIJ", true},  // ten characters, the most
      {"UPPER", true, "UPPER", false},                  // a field may be called so
      {"", false, "", false},
      {"   ", false, "", false},
      {"UPPER(ABCDEFGHIJK)", false, "", false},  // eleven: no field is named so
      {"UP PER(JUG)", false, "", false},
      {"UPPER(JUG", false, "", false},
      {"UPPER JUG)", false, "", false},
      {"UPPER()", false, "", false},
      {"UPPER(JUG) X", false, "", false},
      {"LOWER(JUG)", false, "", false},
      {"UPPER(UPPER(JUG))", false, "", false},
      {"JUG+ELO", false, "", false},
      {"FIDEEN03->JUG", false, "", false},
      {"1JUG", false, "", false},
      {"SUBSTR(JUG,1,3)", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseKeyExpression(c.text);
    // Must be an ASSERT: it leaves the test before an empty result could be dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed->field, c.field);
    EXPECT_EQ(parsed->upper, c.upper);
  }
  // An embedded NUL is not a blank.
  EXPECT_FALSE(ParseKeyExpression(std::string("JUG\0", 4)).has_value());
}

TEST(KeyExpressionTest, UpperChangesOnlyAsciiLetters) {
  // The backquote and brace sit just outside a to z, so a range one too wide shows here.
  std::string bytes = "az AZ 09 {}`@ \x81\xA4\xA5\xE1\xFF";
  std::string expected = "AZ AZ 09 {}`@ \x81\xA4\xA5\xE1\xFF";
  UpperAsciiInPlace(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, expected);
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  UpperAsciiInPlace(all.data(), all.size());
  // Position equals the original byte value, since the string was filled in order from 0.
  for (int b = 0; b < 256; ++b) {
    // For example 'a', 97, must become 65, while 0xE1 stays 225; the cast below keeps such high
    // bytes from reading as negative.
    int want = (b >= 'a' && b <= 'z') ? b - 32 : b;
    EXPECT_EQ(static_cast<unsigned char>(all[size_t(b)]), want) << b;
  }
}

}  // namespace
}  // namespace tabrin::data
