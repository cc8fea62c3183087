#include "data/ntx_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "data/ntx_format.h"
#include "data/ntx_index.h"
#include "data/tests/ntx_test_support.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using ntxtest::Entry;
using ntxtest::HashKey;
using ntxtest::ScratchDir;

// Checks a built file byte by byte against the layout this program writes
// and returns its entries in tree order. Failures are reported through
// gtest; the returned list is what a plain in-order walk of the bytes gives.
class WrittenFileChecker {
 public:
  WrittenFileChecker(const std::string& bytes, int key_size, const std::string& expression)
      : bytes_(bytes), k_(size_t(key_size)), m_(ntx::MaxItemFor(key_size)) {
    EXPECT_EQ(bytes.size() % ntx::kPageSize, 0u);
    EXPECT_GE(bytes.size(), 2 * ntx::kPageSize);
    const auto* h = U(0);
    EXPECT_EQ(ntx::Load16(h + 0), 15);
    EXPECT_EQ(ntx::Load16(h + 2), 1);
    root_ = ntx::Load32(h + 4);
    EXPECT_EQ(ntx::Load32(h + 8), 0u);
    EXPECT_EQ(ntx::Load16(h + 12), key_size + 8);
    EXPECT_EQ(ntx::Load16(h + 14), key_size);
    EXPECT_EQ(ntx::Load16(h + 16), 0);
    EXPECT_EQ(ntx::Load16(h + 18), m_);
    EXPECT_EQ(ntx::Load16(h + 20), m_ / 2);
    std::string expr(256, '\0');
    expr.replace(0, expression.size(), expression);
    EXPECT_EQ(bytes.substr(22, 256), expr);
    EXPECT_EQ(h[278], 0);
    EXPECT_EQ(bytes.substr(279, 1024 - 279), std::string(1024 - 279, '\0'));
  }

  std::vector<Entry> Walk() {
    std::vector<Entry> out;
    leaf_depth_ = -1;
    Visit(root_, 0, &out);
    EXPECT_EQ(visited_.size() + 1, bytes_.size() / ntx::kPageSize) << "pages not in the tree";
    return out;
  }

 private:
  const unsigned char* U(size_t at) const {
    return reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
  }

  void Visit(uint32_t offset, int depth, std::vector<Entry>* out) {
    ASSERT_NE(offset, 0u);
    ASSERT_EQ(offset % ntx::kPageSize, 0u);
    ASSERT_LT(offset, bytes_.size());
    ASSERT_TRUE(visited_.insert(offset).second) << "page reached twice";
    const unsigned char* p = U(offset);
    const int c = ntx::Load16(p);
    const size_t item = k_ + 8;
    const size_t first = ntx::FirstSlotOffset(m_);
    ASSERT_LE(c, m_);
    if (offset == root_) {
      if (bytes_.size() > 2 * ntx::kPageSize) {
        EXPECT_GE(c, 1);
      }
    } else {
      EXPECT_GE(c, m_ / 2);
    }
    for (int s = 0; s <= m_; ++s) EXPECT_EQ(ntx::Load16(p + 2 + 2 * s), first + s * item);
    // The extra slot: child only. Unused slots and the page's tail: zero.
    const unsigned char* extra = p + first + size_t(c) * item;
    EXPECT_EQ(ntx::Load32(extra + 4), 0u);
    for (size_t i = 8; i < item; ++i) EXPECT_EQ(extra[i], 0) << "extra slot key byte " << i;
    for (size_t i = first + size_t(c + 1) * item; i < ntx::kPageSize; ++i) {
      ASSERT_EQ(p[i], 0) << "unused byte " << i << " of page " << offset;
    }
    bool leaf = ntx::Load32(p + first) == 0;
    for (int i = 0; i <= c; ++i) {
      uint32_t child = ntx::Load32(p + first + size_t(i) * item);
      EXPECT_EQ(child == 0, leaf) << "mixed leaf and interior children";
    }
    if (leaf) {
      if (leaf_depth_ < 0) leaf_depth_ = depth;
      EXPECT_EQ(depth, leaf_depth_) << "leaves at different depths";
    }
    for (int i = 0; i <= c; ++i) {
      const unsigned char* it = p + first + size_t(i) * item;
      if (!leaf) Visit(ntx::Load32(it), depth + 1, out);
      if (i < c) {
        out->push_back(
            {std::string(reinterpret_cast<const char*>(it + 8), k_), ntx::Load32(it + 4)});
      }
    }
  }

  const std::string& bytes_;
  const size_t k_;
  const int m_;
  uint32_t root_ = 0;
  int leaf_depth_ = -1;
  std::set<uint32_t> visited_;
};

int Levels(uint64_t n, int m) {
  int levels = 1;
  for (uint64_t entries = n;;) {
    uint64_t pages = std::max<uint64_t>(1, (entries + 1 + m) / (m + 1));
    if (pages == 1) return levels;
    entries = pages - 1;
    ++levels;
  }
}

struct RoundTripCase {
  int key_size;
  uint32_t n;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.n << " keys of " << c.key_size << " bytes";
}

class NtxBuildRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(NtxBuildRoundTrip, EveryEntryOnceInOrderOnPagesOfTheWrittenLayout) {
  const auto [k, n] = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("T.ntx");
  auto keys = ntxtest::MakeKeys(n, k, n * 31 + uint32_t(k));
  const auto expected = ntxtest::Sorted(keys);
  ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), path, "UPPER(JUG)", k, n, ntxtest::SourceOf(keys)),
            Status::Code::kOk);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"T.ntx"});

  const std::string bytes = ntxtest::ReadFile(path);
  WrittenFileChecker checker(bytes, k, "UPPER(JUG)");
  EXPECT_EQ(checker.Walk(), expected);

  auto index = ntxtest::OpenOk(path);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->header().signature, 15);
  EXPECT_EQ(index->key_length(), k);
  EXPECT_EQ(ntxtest::WalkForward(*index), expected);
  auto backward = ntxtest::WalkBackward(*index);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int k : {32, 30, 256, 1}) {
    uint32_t m = uint32_t(ntx::MaxItemFor(k));
    // Enough for at least three levels.
    uint32_t many = std::max<uint32_t>(3 * (m + 1) * (m + 1) + 7, 3000);
    for (uint32_t n : {0u, 1u, m, m + 1, 2 * m + 1, 2 * m + 2, many}) cases.push_back({k, n});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(KeySizesAndCounts, NtxBuildRoundTrip,
                         ::testing::ValuesIn(RoundTripCases()), [](const auto& info) {
                           return "k" + std::to_string(info.param.key_size) + "_n" +
                                  std::to_string(info.param.n);
                         });

TEST(NtxBuildTest, ManyCasesReachSeveralLevels) {
  for (int k : {32, 30, 256, 1}) {
    uint32_t m = uint32_t(ntx::MaxItemFor(k));
    EXPECT_GE(Levels(std::max<uint32_t>(3 * (m + 1) * (m + 1) + 7, 3000), int(m)), 3) << k;
  }
}

TEST(NtxBuildTest, EmptyTableGivesOneEmptyRootLeaf) {
  ScratchDir dir;
  const std::string path = dir.File("E.ntx");
  ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), path, "UPPER(JUG)", 32, 0,
                     [](uint32_t, char*) { FAIL(); }),
            Status::Code::kOk);
  const std::string bytes = ntxtest::ReadFile(path);
  ASSERT_EQ(bytes.size(), 2 * ntx::kPageSize);
  EXPECT_EQ(ntx::Load32(reinterpret_cast<const unsigned char*>(bytes.data()) + 4), 1024u);
  EXPECT_EQ(bytes[1024], 0);
  EXPECT_EQ(bytes[1025], 0);
  auto index = ntxtest::OpenOk(path);
  ASSERT_TRUE(index);
  EXPECT_FALSE(index->First());
  EXPECT_FALSE(index->Last());
  EXPECT_FALSE(index->SeekFirstAtLeast(""));
  EXPECT_FALSE(index->valid());
}

TEST(NtxBuildTest, ReadsEveryKeyOnceInRecordOrder) {
  ScratchDir dir;
  std::vector<uint32_t> calls;
  auto source = [&calls](uint32_t recno, char* out) {
    calls.push_back(recno);
    std::memset(out, 'A' + int(recno % 26), 10);
  };
  for (size_t budget : {size_t{1} << 26, size_t{512}}) {
    calls.clear();
    ASSERT_EQ(
        BuildNtx(testsupport::SystemEnv(), dir.File("R.ntx"), "JUG", 10, 777, source, {budget}),
        Status::Code::kOk);
    ASSERT_EQ(calls.size(), 777u);
    for (uint32_t i = 0; i < 777; ++i) ASSERT_EQ(calls[i], i + 1);
  }
}

// The same keys through the external merge (a budget of a few records per
// run) give the same file, byte for byte, as the in-memory sort.
TEST(NtxBuildTest, ExternalSortGivesTheSameFileAsInMemory) {
  for (int k : {32, 1, 256, 9}) {
    SCOPED_TRACE(k);
    ScratchDir dir;
    auto keys = ntxtest::MakeKeys(4000, k, 7);
    ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("a.ntx"), "UPPER(JUG)", k, 4000,
                       ntxtest::SourceOf(keys)),
              Status::Code::kOk);
    ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("b.ntx"), "UPPER(JUG)", k, 4000,
                       ntxtest::SourceOf(keys), {3000}),
              Status::Code::kOk);
    EXPECT_EQ(ntxtest::ReadFile(dir.File("a.ntx")), ntxtest::ReadFile(dir.File("b.ntx")));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.ntx", "b.ntx"}));
  }
}

TEST(NtxBuildTest, ReplacesAnExistingFileAndLeavesNothingElse) {
  ScratchDir dir;
  const std::string path = dir.File("X.ntx");
  ntxtest::WriteFile(path, "an old, damaged index");
  auto keys = ntxtest::MakeKeys(100, 16);
  ASSERT_EQ(
      BuildNtx(testsupport::SystemEnv(), path, "UPPER(JUG)", 16, 100, ntxtest::SourceOf(keys)),
      Status::Code::kOk);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"X.ntx"});
  auto index = ntxtest::OpenOk(path);
  ASSERT_TRUE(index);
  EXPECT_EQ(ntxtest::WalkForward(*index), ntxtest::Sorted(keys));
}

TEST(NtxBuildTest, CannotCreate) {
  ScratchDir dir;
  auto keys = ntxtest::MakeKeys(10, 8);
  auto source = ntxtest::SourceOf(keys);
  EXPECT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("missing/T.ntx"), "JUG", 8, 10, source),
            Status::Code::kCannotCreate);
  // A directory of the index's name stays as it was.
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("D.ntx")));
  EXPECT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("D.ntx"), "JUG", 8, 10, source),
            Status::Code::kCannotCreate);
  // Key lengths and expressions the format cannot hold.
  EXPECT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "JUG", 0, 10, source),
            Status::Code::kCannotCreate);
  EXPECT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "JUG", 257, 10, source),
            Status::Code::kCannotCreate);
  EXPECT_EQ(
      BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), std::string(256, 'J'), 8, 10, source),
      Status::Code::kCannotCreate);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"D.ntx"});
}

// ---- Faults of the files, through the fault Env -------------------------------

// The keys of `n` records, 32 bytes each, varied enough to need sorting.
KeySource HashKeys() {
  return [](uint32_t r, char* out) { HashKey(r, out, 32); };
}

TEST(NtxBuildTest, IndexFileThatCannotBeWrittenOrFlushedSaysWhyAndLeavesNothing) {
  const struct {
    const char* name;
    Status::Code why;  // the system's, and so the build's
  } kinds[] = {{"DiskFull", Status::Code::kNoSpace},
               {"QuotaExceeded", Status::Code::kQuota},
               {"IoError", Status::Code::kIoError}};
  // On one thread, and on eight: the pages are then formatted on threads
  // of their own, which must stop when a write fails.
  BuildOptions on_eight;
  on_eight.threads = 8;
  const KeyRangeSource keys_of = [](uint32_t first, uint32_t count, char* out) {
    for (uint32_t i = 0; i < count; ++i) HashKey(first + i, out + size_t{i} * 32, 32);
  };
  for (const auto& kind : kinds) {
    // The first write (the header), a later one, and the flush before the
    // name is given.
    for (int nth : {1, 3, 0}) {
      for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::string(kind.name) + (nth == 0 ? " at the flush" : " at a write") +
                     " on " + std::to_string(threads) + " threads");
        ScratchDir dir;
        testsupport::FaultEnv env;
        if (nth == 0) {
          env.FailFlush(kind.why);
        } else {
          env.FailWrite(testsupport::WrittenFile::kPending, nth, kind.why);
        }
        EXPECT_EQ(threads == 1
                      ? BuildNtx(env, dir.File("T.ntx"), "JUG", 32, 50000, HashKeys())
                      : BuildNtx(env, dir.File("T.ntx"), "JUG", 32, 50000, keys_of, on_eight),
                  kind.why);
        EXPECT_TRUE(dir.Names().empty());
      }
    }
  }
}

TEST(NtxBuildTest, IndexFileThatCannotBeMadeGivesCannotCreate) {
  ScratchDir dir;
  testsupport::FaultEnv env;
  env.RefuseCreate(testsupport::WrittenFile::kPending);
  EXPECT_EQ(BuildNtx(env, dir.File("T.ntx"), "JUG", 32, 100, HashKeys()),
            Status::Code::kCannotCreate);
  EXPECT_TRUE(dir.Names().empty());
}

// Runs on disk (a budget far below the keys): a scratch file that cannot
// be made, or whose first or a later write fails.
TEST(NtxBuildTest, SortScratchFileThatCannotBeMadeOrWrittenGivesNoTempFileAndLeavesNothing) {
  for (int nth : {0, 1, 4}) {
    SCOPED_TRACE(nth == 0 ? "not made" : "write " + std::to_string(nth));
    ScratchDir dir;
    testsupport::FaultEnv env;
    if (nth == 0) {
      env.RefuseCreate(testsupport::WrittenFile::kScratch, Status::Code::kIoError);
    } else {
      env.FailWrite(testsupport::WrittenFile::kScratch, nth, Status::Code::kNoSpace);
    }
    EXPECT_EQ(BuildNtx(env, dir.File("T.ntx"), "JUG", 32, 50000, HashKeys(), {64 << 10}),
              Status::Code::kNoTempFile);
    EXPECT_TRUE(dir.Names().empty());
  }
}

// ---- Ways out of a build in a child process ---------------------------------

// ---- Keys read and sorted on several threads ---------------------------------

// Enough records that each chunk is shared out among the threads, with many
// equal keys (their record order must survive the sharing), in memory,
// through runs whose last chunk is too small to share, and in parts of the
// index order (given the keys of chosen records; read beside the tree on
// two threads or more): the same bytes as the build on one thread,
// whatever the number of threads.
TEST(NtxBuildTest, ThreadsWriteTheSameFileAsOneThread) {
  constexpr uint32_t kCount = 100'000;
  for (int k : {32, 5, 17}) {
    SCOPED_TRACE(k);
    const auto keys = ntxtest::MakeKeys(kCount, k, 11);
    for (size_t budget : {size_t{64} << 20, size_t{70'000} * (size_t(k) + 32)}) {
      SCOPED_TRACE(budget);
      ScratchDir dir;
      ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("one.ntx"), "UPPER(JUG)", k, kCount,
                         ntxtest::SourceOf(keys), {budget}),
                Status::Code::kOk);
      const std::string expected = ntxtest::ReadFile(dir.File("one.ntx"));
      for (auto [threads, in_parts] : {std::pair{2u, false},
                                       {3u, false},
                                       {8u, false},
                                       {1u, true},
                                       {2u, true},
                                       {3u, true},
                                       {8u, true}}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, in parts " << in_parts);
        BuildOptions options;
        options.memory_budget = budget;
        options.threads = threads;
        if (in_parts) options.keys_of_records = ntxtest::ListSourceOf(keys);
        std::vector<uint32_t> read_through;
        options.read_through = [&read_through](uint32_t r) { read_through.push_back(r); };
        ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("many.ntx"), "UPPER(JUG)", k, kCount,
                           ntxtest::RangeSourceOf(keys), options),
                  Status::Code::kOk);
        EXPECT_TRUE(ntxtest::ReadFile(dir.File("many.ntx")) == expected);
        ASSERT_FALSE(read_through.empty());
        EXPECT_TRUE(std::is_sorted(read_through.begin(), read_through.end()));
        EXPECT_EQ(read_through.back(), kCount);
      }
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"many.ntx", "one.ntx"}));
    }
  }
}

// A key source that fails on one of the threads: the failure reaches the
// caller once every thread has stopped, and nothing is left behind.
TEST(NtxBuildTest, FailureOnAnyThreadLeavesNothing) {
  constexpr uint32_t kCount = 200'000;
  for (size_t budget : {size_t{64} << 20, size_t{50'000} * 64}) {
    for (uint32_t failing : {1u, kCount / 2, kCount}) {
      SCOPED_TRACE(failing);
      ScratchDir dir;
      BuildOptions options;
      options.memory_budget = budget;
      options.threads = 4;
      const KeyRangeSource keys_of = [failing](uint32_t first, uint32_t count, char* out) {
        for (uint32_t i = 0; i < count; ++i) HashKey(first + i, out + size_t{i} * 32, 32);
        if (first <= failing && failing < first + count) throw std::runtime_error("bad record");
      };
      EXPECT_THROW(static_cast<void>(BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "JUG",
                                              32, kCount, keys_of, options)),
                   std::runtime_error);
      EXPECT_TRUE(dir.Names().empty());
      if (budget == size_t{64} << 20) continue;  // all in memory: no parts
      // In parts, the second read of a key fails: on the thread that reads
      // the parts beside the tree, too.
      options.threads = 3;
      options.keys_of_records = [failing](const uint32_t* recnos, size_t n, char* out) {
        for (size_t i = 0; i < n; ++i) {
          HashKey(recnos[i], out + i * 32, 32);
          if (recnos[i] == failing) throw std::runtime_error("bad record");
        }
      };
      EXPECT_THROW(static_cast<void>(BuildNtx(
                       testsupport::SystemEnv(), dir.File("T.ntx"), "JUG", 32, kCount,
                       [](uint32_t first, uint32_t count, char* out) {
                         for (uint32_t i = 0; i < count; ++i) {
                           HashKey(first + i, out + size_t{i} * 32, 32);
                         }
                       },
                       options)),
                   std::runtime_error);
      EXPECT_TRUE(dir.Names().empty());
    }
  }
}

}  // namespace
}  // namespace tabrin::data
