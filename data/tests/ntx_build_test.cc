#include "data/ntx_build.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

#include "data/ntx_format.h"
#include "data/ntx_index.h"
#include "data/tests/ntx_test_support.h"

namespace tabrin::data {
namespace {

using ntxtest::Entry;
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
  ASSERT_EQ(BuildNtx(path, "UPPER(JUG)", k, n, ntxtest::SourceOf(keys)), BuildStatus::kOk);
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
  ASSERT_EQ(BuildNtx(path, "UPPER(JUG)", 32, 0, [](uint32_t, char*) { FAIL(); }), BuildStatus::kOk);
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
    ASSERT_EQ(BuildNtx(dir.File("R.ntx"), "JUG", 10, 777, source, {budget}), BuildStatus::kOk);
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
    ASSERT_EQ(BuildNtx(dir.File("a.ntx"), "UPPER(JUG)", k, 4000, ntxtest::SourceOf(keys)),
              BuildStatus::kOk);
    ASSERT_EQ(BuildNtx(dir.File("b.ntx"), "UPPER(JUG)", k, 4000, ntxtest::SourceOf(keys), {3000}),
              BuildStatus::kOk);
    EXPECT_EQ(ntxtest::ReadFile(dir.File("a.ntx")), ntxtest::ReadFile(dir.File("b.ntx")));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.ntx", "b.ntx"}));
  }
}

TEST(NtxBuildTest, ReplacesAnExistingFileAndLeavesNothingElse) {
  ScratchDir dir;
  const std::string path = dir.File("X.ntx");
  ntxtest::WriteFile(path, "an old, damaged index");
  auto keys = ntxtest::MakeKeys(100, 16);
  ASSERT_EQ(BuildNtx(path, "UPPER(JUG)", 16, 100, ntxtest::SourceOf(keys)), BuildStatus::kOk);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"X.ntx"});
  auto index = ntxtest::OpenOk(path);
  ASSERT_TRUE(index);
  EXPECT_EQ(ntxtest::WalkForward(*index), ntxtest::Sorted(keys));

  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(NtxBuildTest, CannotCreate) {
  ScratchDir dir;
  auto keys = ntxtest::MakeKeys(10, 8);
  auto source = ntxtest::SourceOf(keys);
  EXPECT_EQ(BuildNtx(dir.File("missing/T.ntx"), "JUG", 8, 10, source), BuildStatus::kCannotCreate);
  // A directory of the index's name stays as it was.
  ASSERT_EQ(mkdir(dir.File("D.ntx").c_str(), 0755), 0);
  EXPECT_EQ(BuildNtx(dir.File("D.ntx"), "JUG", 8, 10, source), BuildStatus::kCannotCreate);
  // Key lengths and expressions the format cannot hold.
  EXPECT_EQ(BuildNtx(dir.File("T.ntx"), "JUG", 0, 10, source), BuildStatus::kCannotCreate);
  EXPECT_EQ(BuildNtx(dir.File("T.ntx"), "JUG", 257, 10, source), BuildStatus::kCannotCreate);
  EXPECT_EQ(BuildNtx(dir.File("T.ntx"), std::string(256, 'J'), 8, 10, source),
            BuildStatus::kCannotCreate);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"D.ntx"});
}

// ---- Ways out of a build in a child process ---------------------------------

// A cheap key for record r: varied enough to need real sorting.
void HashKey(uint32_t recno, char* out, int k) {
  uint64_t h = recno * 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < k; ++i) {
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    out[i] = char('A' + (h >> 59));
  }
}

// Runs `body` in a child and returns its exit status (or -signal).
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int WithFileSizeLimit(rlim_t bytes, const std::function<BuildStatus()>& build) {
  signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  return int(build());
}

TEST(NtxBuildTest, SortTempFileThatCannotBeWrittenLeavesNothing) {
  ScratchDir dir;
  int status = InChild([&] {
    return WithFileSizeLimit(256 << 10, [&] {
      return BuildNtx(dir.File("T.ntx"), "JUG", 32, 50000,
                      [](uint32_t r, char* out) { HashKey(r, out, 32); }, {64 << 10});
    });
  });
  EXPECT_EQ(status, int(BuildStatus::kNoTempFile));
  EXPECT_TRUE(dir.Names().empty());
}

// On one thread, and on eight (the pages then formatted on threads of their
// own, which must stop when a write fails).
TEST(NtxBuildTest, IndexThatCannotBeWrittenLeavesNothing) {
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    ScratchDir dir;
    int status = InChild([&] {
      return WithFileSizeLimit(256 << 10, [&] {
        BuildOptions options;
        options.threads = threads;
        return BuildNtx(
            dir.File("T.ntx"), "JUG", 32, 50000,
            [](uint32_t first, uint32_t count, char* out) {
              for (uint32_t i = 0; i < count; ++i) HashKey(first + i, out + size_t{i} * 32, 32);
            },
            options);
      });
    });
    // A write refused for the file size limit: neither a full disk nor a
    // quota.
    EXPECT_EQ(status, int(BuildStatus::kWriteFailed));
    EXPECT_TRUE(dir.Names().empty());
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TABRIN_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TABRIN_UNDER_SANITIZER 1
#endif
#endif

TEST(NtxBuildTest, KeyBufferThatCannotBeAllocatedGivesNoMemory) {
#ifdef TABRIN_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator aborts on a refused allocation";
#endif
  if (ntxtest::ReadFile("/proc/sys/vm/overcommit_memory").substr(0, 1) == "1") {
    GTEST_SKIP() << "the kernel grants any allocation";
  }
  ScratchDir dir;
  auto never = [](uint32_t, char*) { throw std::runtime_error("a key was read"); };
  BuildStatus status = BuildStatus::kOk;
  try {
    // About a terabyte of keys, with a budget that lets them all in memory.
    status = BuildNtx(dir.File("T.ntx"), "JUG", 256, UINT32_MAX, never, {SIZE_MAX / 2});
  } catch (const std::runtime_error&) {
    FAIL() << "the key buffer was granted";
  }
  EXPECT_EQ(status, BuildStatus::kNoMemory);
  EXPECT_TRUE(dir.Names().empty());
}

// SIGKILL at two moments of a large external build: while the keys are read
// (runs on disk already), and right after the last key (sorting, merging,
// writing). Neither the index nor any temporary file may be left.
TEST(NtxBuildTest, KilledBuildLeavesNoFileAtAll) {
  constexpr uint32_t kRecords = 2'000'000;
  for (uint32_t signal_at : {kRecords / 2, kRecords}) {
    SCOPED_TRACE(signal_at);
    ScratchDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      BuildNtx(dir.File("T.ntx"), "UPPER(JUG)", 32, kRecords,
               [&](uint32_t r, char* out) {
                 HashKey(r, out, 32);
                 if (r == signal_at) {
                   char byte = 1;
                   (void)!write(fds[1], &byte, 1);
                 }
               },
               {1 << 20});
      _exit(0);
    }
    close(fds[1]);
    char byte;
    ASSERT_EQ(read(fds[0], &byte, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before it was killed";
    EXPECT_TRUE(dir.Names().empty());
  }
}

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
      ASSERT_EQ(
          BuildNtx(dir.File("one.ntx"), "UPPER(JUG)", k, kCount, ntxtest::SourceOf(keys), {budget}),
          BuildStatus::kOk);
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
        ASSERT_EQ(BuildNtx(dir.File("many.ntx"), "UPPER(JUG)", k, kCount,
                           ntxtest::RangeSourceOf(keys), options),
                  BuildStatus::kOk);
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
      EXPECT_THROW(BuildNtx(dir.File("T.ntx"), "JUG", 32, kCount, keys_of, options),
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
      EXPECT_THROW(BuildNtx(
                       dir.File("T.ntx"), "JUG", 32, kCount,
                       [](uint32_t first, uint32_t count, char* out) {
                         for (uint32_t i = 0; i < count; ++i) {
                           HashKey(first + i, out + size_t{i} * 32, 32);
                         }
                       },
                       options),
                   std::runtime_error);
      EXPECT_TRUE(dir.Names().empty());
    }
  }
}

// SIGKILL while the threads read keys, with runs on disk already: neither
// the index nor any temporary file is left.
TEST(NtxBuildTest, KilledBuildOnThreadsLeavesNoFileAtAll) {
  constexpr uint32_t kRecords = 2'000'000;
  ScratchDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    BuildOptions options;
    options.memory_budget = 1 << 20;
    options.threads = 4;
    BuildNtx(
        dir.File("T.ntx"), "UPPER(JUG)", 32, kRecords,
        [&](uint32_t first, uint32_t count, char* out) {
          for (uint32_t i = 0; i < count; ++i) HashKey(first + i, out + size_t{i} * 32, 32);
          if (first <= kRecords / 2 && kRecords / 2 < first + count) {
            char byte = 1;
            (void)!write(fds[1], &byte, 1);
          }
        },
        options);
    _exit(0);
  }
  close(fds[1]);
  char byte;
  ASSERT_EQ(read(fds[0], &byte, 1), 1);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before it was killed";
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace tabrin::data
