// The vector name test against the plain reading of "the upper-cased field
// holds the text", in each way it searches that this processor offers (byte
// by byte, 16- and 32-byte blocks), over field widths that take each of its
// paths (a field narrower than a block, a last block moved back over the one
// before), one field at a time and over a run of records.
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

using Way = ContainsMatcher::Way;

class ContainsMatcherTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    if (!ContainsMatcher::Offered(GetParam())) GTEST_SKIP() << "this processor has no such way";
  }
  // The field alone in a heap block of its own size, so that a read past its
  // end is caught by the address sanitizer.
  bool MatcherContains(const std::string& field, const std::string& text) const {
    auto bytes = std::make_unique<unsigned char[]>(field.size());
    std::copy(field.begin(), field.end(), bytes.get());
    return ContainsMatcher(text, field.size(), GetParam()).Contains(bytes.get());
  }
};

TEST_P(ContainsMatcherTest, Cases) {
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

TEST_P(ContainsMatcherTest, AgreesWithThePlainTestOverEveryWidth) {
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

// Records of a mark byte and a field between other bytes, tested as a run
// and each on its own: the same records, and deleted ones left out.
TEST_P(ContainsMatcherTest, RunOfRecordsAgreesWithEachField) {
  std::mt19937 rng(2003);
  const std::string alphabet = "eEzZ ,\xA4q";
  for (size_t width : {5, 16, 31, 32, 33, 40, 64, 70}) {
    const uint64_t offset = 3;
    const uint64_t length = offset + width + 2;
    const uint32_t count = 500;
    std::string records(length * count, 'x');
    for (uint32_t i = 0; i < count; ++i) {
      char* rec = records.data() + i * length;
      rec[0] = rng() % 4 == 0 ? '*' : ' ';
      for (size_t k = 0; k < width; ++k) rec[offset + k] = alphabet[rng() % alphabet.size()];
    }
    for (const std::string text : {"EZ", "Z", "E,", "ZE ZE", "Q\xA4"}) {
      const ContainsMatcher matcher(text, width, GetParam());
      for (bool hide_deleted : {false, true}) {
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < count; ++i) {
          const std::string rec = records.substr(i * length, length);
          if ((!hide_deleted || rec[0] != '*') && PlainContains(rec.substr(offset, width), text))
            expected.push_back(101 + i);
        }
        std::vector<uint32_t> got;
        matcher.Collect(reinterpret_cast<const unsigned char*>(records.data()), length, offset, 101,
                        count, hide_deleted, &got);
        EXPECT_EQ(got, expected) << "width " << width << " text '" << text << "'";
      }
    }
  }
}

// A field of 32 bytes or more is searched in the widest way offered; a
// narrower one in the widest way whose blocks it holds.
TEST(ContainsMatcherWayTest, WideFieldsTakeTheWidestWay) {
  EXPECT_EQ(ContainsMatcher("EZ", 32).way(), ContainsMatcher::Widest());
  EXPECT_EQ(ContainsMatcher("EZ", 16, Way::kBlocks32).way(), Way::kBlocks16);
  EXPECT_EQ(ContainsMatcher("EZ", 15, Way::kBlocks32).way(), Way::kBytes);
  EXPECT_TRUE(ContainsMatcher::Offered(Way::kBlocks16));
}

std::string WayName(Way way) {
  switch (way) {
    case Way::kBytes:
      return "ByteByByte";
    case Way::kBlocks16:
      return "In16ByteBlocks";
    case Way::kBlocks32:
      return "In32ByteBlocks";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Ways, ContainsMatcherTest,
                         ::testing::Values(Way::kBytes, Way::kBlocks16, Way::kBlocks32),
                         [](const auto& info) { return WayName(info.param); });

}  // namespace

// Found by the test's printer (the way is a member of the matcher's class).
void PrintTo(ContainsMatcher::Way way, std::ostream* os) { *os << WayName(way); }

}  // namespace tabrin::data
