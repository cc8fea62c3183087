#include "data/external_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data/tests/ntx_test_support.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using ntxtest::Entry;
using ntxtest::ScratchDir;

std::vector<Entry> Drain(KeySorter& sorter, int k) {
  std::vector<Entry> out;
  const char* key;
  uint32_t recno;
  while (sorter.Next(&key, &recno)) out.push_back({std::string(key, size_t(k)), recno});
  return out;
}

// Budgets from "everything in memory" down to a few records per run; keys
// with many ties, so that equal keys spread over several runs must come out
// by record number.
TEST(KeySorterTest, SameOrderInMemoryAndThroughRuns) {
  ScratchDir dir;
  for (int k : {1, 8, 9, 32, 256}) {
    auto keys = ntxtest::MakeKeys(3001, k, uint32_t(k));
    const auto expected = ntxtest::Sorted(keys);
    for (size_t budget : {size_t{1} << 26, size_t{100000}, size_t{2000}, size_t{1}}) {
      SCOPED_TRACE(::testing::Message() << "k " << k << " budget " << budget);
      KeySorter sorter(testsupport::SystemEnv(), k, budget, dir.path());
      ASSERT_EQ(sorter.Sort(uint32_t(keys.size()), ntxtest::SourceOf(keys)), Status::Code::kOk);
      if (budget < 3001 * size_t(k)) {
        EXPECT_GT(sorter.run_count(), 1u);
      } else if (budget == size_t{1} << 26) {
        EXPECT_EQ(sorter.run_count(), 0u);
      }
      EXPECT_EQ(Drain(sorter, k), expected);
      EXPECT_EQ(sorter.status(), Status::Code::kOk);
      EXPECT_FALSE(sorter.Next(nullptr, nullptr));
    }
  }
  EXPECT_TRUE(dir.Names().empty()) << "scratch files must have no name";
}

// Keys that differ in one byte somewhere along their length: long shared
// prefixes, so the sort must go deep into every key.
TEST(KeySorterTest, KeysThatDifferDeep) {
  ScratchDir dir;
  for (int k : {17, 64, 256}) {
    std::mt19937 rng{uint32_t(k)};
    std::vector<std::string> keys(5000, std::string(size_t(k), 'M'));
    for (auto& key : keys) key[rng() % size_t(k)] = "AMZ\xC8"[rng() % 4];
    for (size_t budget : {size_t{1} << 26, size_t{20000}}) {
      SCOPED_TRACE(::testing::Message() << "k " << k << " budget " << budget);
      KeySorter sorter(testsupport::SystemEnv(), k, budget, dir.path());
      ASSERT_EQ(sorter.Sort(5000, ntxtest::SourceOf(keys)), Status::Code::kOk);
      EXPECT_EQ(Drain(sorter, k), ntxtest::Sorted(keys));
    }
  }
}

// Given the keys of chosen records and room for the record numbers, the
// sort cuts the order into parts and reads them back: the same order as in
// memory, on one thread and on several (which read each part beside the
// one being taken), with many ties, and no scratch file.
TEST(KeySorterTest, InPartsTheSameOrderAsInMemory) {
  ScratchDir dir;
  constexpr uint32_t kCount = 60'000;
  for (int k : {1, 8, 9, 32}) {
    const auto keys = ntxtest::MakeKeys(kCount, k, uint32_t(k) + 7);
    const auto expected = ntxtest::Sorted(keys);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(::testing::Message() << "k " << k << ", " << threads << " threads");
      KeySorter sorter(testsupport::SystemEnv(), k, 5 * kCount + 20'000 * (2 * size_t(k) + 48),
                       dir.path());
      std::vector<uint32_t> read_through;
      ASSERT_EQ(sorter.Sort(
                    kCount, ntxtest::RangeSourceOf(keys), threads,
                    [&](uint32_t r) { read_through.push_back(r); }, ntxtest::ListSourceOf(keys)),
                Status::Code::kOk);
      EXPECT_GT(sorter.part_count(), 2u);
      EXPECT_EQ(sorter.run_count(), 0u);
      EXPECT_EQ(Drain(sorter, k), expected);
      EXPECT_FALSE(sorter.Next(nullptr, nullptr));
      EXPECT_TRUE(std::is_sorted(read_through.begin(), read_through.end()));
      EXPECT_EQ(read_through.back(), kCount);
    }
  }
  EXPECT_TRUE(dir.Names().empty());
}

// Where the record numbers do not fit beside a part, or the sample has
// misjudged the keys so badly that a part outgrows its room (here the
// sample reads other keys than the pass does), the sort goes through runs.
TEST(KeySorterTest, PartsThatCannotBeHeldGiveRuns) {
  ScratchDir dir;
  constexpr uint32_t kCount = 30'000;
  const auto keys = ntxtest::MakeKeys(kCount, 16, 3);
  const auto expected = ntxtest::Sorted(keys);
  {
    KeySorter sorter(testsupport::SystemEnv(), 16, 4 * kCount, dir.path());
    ASSERT_EQ(sorter.Sort(kCount, ntxtest::RangeSourceOf(keys), 2, {}, ntxtest::ListSourceOf(keys)),
              Status::Code::kOk);
    EXPECT_EQ(sorter.part_count(), 0u);
    EXPECT_GT(sorter.run_count(), 1u);
    EXPECT_EQ(Drain(sorter, 16), expected);
  }
  {
    const std::vector<std::string> misleading(kCount, std::string(16, '\x01'));
    KeySorter sorter(testsupport::SystemEnv(), 16, 5 * kCount + 5'000 * 80, dir.path());
    ASSERT_EQ(
        sorter.Sort(kCount, ntxtest::RangeSourceOf(keys), 2, {}, ntxtest::ListSourceOf(misleading)),
        Status::Code::kOk);
    EXPECT_EQ(sorter.part_count(), 0u);
    EXPECT_GT(sorter.run_count(), 1u);
    EXPECT_EQ(Drain(sorter, 16), expected);
  }
}

TEST(KeySorterTest, NoRecords) {
  ScratchDir dir;
  KeySorter sorter(testsupport::SystemEnv(), 32, 1000, dir.path());
  ASSERT_EQ(sorter.Sort(0, [](uint32_t, char*) { FAIL(); }), Status::Code::kOk);
  const char* key;
  uint32_t recno;
  EXPECT_FALSE(sorter.Next(&key, &recno));
}

TEST(KeySorterTest, ScratchDirectoryMissing) {
  auto keys = ntxtest::MakeKeys(100, 32);
  KeySorter sorter(testsupport::SystemEnv(), 32, 500, "/nonexistent/dir");
  EXPECT_EQ(sorter.Sort(100, ntxtest::SourceOf(keys)), Status::Code::kNoTempFile);
}

}  // namespace
}  // namespace tabrin::data
