#include "data/key_parts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/tests/ntx_test_support.h"

namespace tabrin::data {
namespace {

// Every record in exactly one part, each part in record order, every pair
// of a part before every pair of the next in index order; and a name that
// every record shares still spreads evenly, since the record number takes
// part in the cut.
TEST(KeyPartsTest, PartsCoverTheOrderInEvenRangesEvenWhenAllKeysAreEqual) {
  constexpr uint32_t kCount = 50'000;
  const auto varied = ntxtest::MakeKeys(kCount, 12, 5);
  const std::vector<std::string> equal(kCount, "GARCIA, JOSE");
  for (const auto* keys : {&varied, &equal}) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(::testing::Message()
                   << (keys == &equal ? "equal" : "varied") << " keys, " << threads << " threads");
      const KeyParts parts(12, kCount, 10, ntxtest::RangeSourceOf(*keys),
                           ntxtest::ListSourceOf(*keys), threads, {});
      ASSERT_EQ(parts.size(), 10u);
      EXPECT_LT(parts.largest(), kCount / 10 * 12 / 10);
      std::vector<bool> seen(kCount + 1, false);
      ntxtest::Entry last_of_before{"", 0};
      for (size_t p = 0; p < parts.size(); ++p) {
        const auto part = parts.part(p);
        ASSERT_TRUE(std::is_sorted(part.begin(), part.end()));
        ntxtest::Entry lowest{std::string(12, '\xFF'), UINT32_MAX}, highest{"", 0};
        for (uint32_t r : part) {
          ASSERT_FALSE(seen[r]);
          seen[r] = true;
          const ntxtest::Entry e{(*keys)[r - 1], r};
          lowest = std::min(lowest, e);
          highest = std::max(highest, e);
        }
        if (p > 0 && !part.empty()) {
          EXPECT_TRUE(last_of_before < lowest);
        }
        if (!part.empty()) last_of_before = highest;
      }
      EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), kCount);
    }
  }
}

}  // namespace
}  // namespace tabrin::data
