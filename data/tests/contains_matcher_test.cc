// The vector name test against the plain reading of "the upper-cased field
// holds the text", over field widths that take each of its paths (byte by
// byte, 16- and 32-byte blocks, a last block moved back over the one before).
#include "data/contains_matcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace tabrin::data {
namespace {

bool PlainContains(std::string field, const std::string& text) {
  for (char& c : field) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return !text.empty() && field.find(text) != std::string::npos;
}

// The field alone in a heap block of its own size, so that a read past its
// end is caught by the address sanitizer.
bool MatcherContains(const std::string& field, const std::string& text) {
  auto bytes = std::make_unique<unsigned char[]>(field.size());
  std::copy(field.begin(), field.end(), bytes.get());
  return ContainsMatcher(text, field.size()).Contains(bytes.get());
}

TEST(ContainsMatcherTest, Cases) {
  struct Case {
    std::string field, text;
    bool expected;
  };
  const std::string wide = std::string(40, ' ') + "KASPAROV, GARRY" + std::string(9, ' ');
  const Case cases[] = {
      {"Kasparov, Garry                 ", "ROV, G", true},
      {"Kasparov, Garry                 ", "rov", false},  // a lower-case text matches nothing
      {"Kasparov, Garry                 ", "", false},     // nor does an empty one
      {"Kasparov, Garry                 ", "GARRY   ", true},
      {"Kasparov, Garry                 ", std::string(33, ' '), false},  // wider than the field
      {"N\xA4"
       "ez",
       "N\xA4"
       "EZ",
       true},  // n-tilde stays as it is on both sides
      {"N\xA4"
       "ez",
       "N\xA5", false},
      {"abcdefghijklmnopqrstuvwxyzABCDEF", "ZABCDEF", true},      // ends with the field
      {"abcdefghijklmnopqrstuvwxyzABCDEF", "XYZABCDEFG", false},  // one byte past the end
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzq", "ZQ", true},           // many false starts first
      {wide, "PAROV", true},  // found in the moved-back last block
      {wide, "GARRY    ", true},
      {wide, "GARRY     X", false},
      {"Q", "Q", true},
      {"q", "Q", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatcherContains(c.field, c.text), c.expected)
        << "'" << c.field << "' '" << c.text << "'";
  }
}

TEST(ContainsMatcherTest, AgreesWithThePlainTestOverEveryWidth) {
  std::mt19937 rng(850);
  const std::string alphabet = "zZqQaA ,\x81\xA4\xA5\xFFx";
  auto random_text = [&](size_t length) {
    std::string s(length, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (size_t width = 1; width <= 80; ++width) {
    for (int round = 0; round < 300; ++round) {
      const std::string field = random_text(width);
      std::string text;
      if (round % 3 == 0 && width >= 2) {
        // A piece of the field itself, upper-cased, so that matches are common.
        const size_t from = rng() % width;
        const size_t length = 1 + rng() % (width - from);
        text = field.substr(from, std::min<size_t>(length, 6));
        for (char& c : text) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
      } else {
        text = random_text(1 + rng() % 3);
      }
      ASSERT_EQ(MatcherContains(field, text), PlainContains(field, text))
          << "width " << width << " field '" << field << "' text '" << text << "'";
    }
  }
}

}  // namespace
}  // namespace tabrin::data
