// The seam's reads of a file held for exclusive use, on every system: what
// a read at any offset gives, and reads from several threads at once (the
// readers ahead of a walk), each of which must get its own bytes whatever
// the others read meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/env.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

// The byte at `offset` of the test file: no two nearby offsets alike.
char ByteAt(uint64_t offset) { return static_cast<char>((offset * 131 + offset / 251) % 256); }

class ExclusiveFileTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kSize = 300'000;

  void SetUp() override {
    std::string bytes(kSize, '\0');
    for (uint64_t i = 0; i < kSize; ++i) bytes[i] = ByteAt(i);
    ASSERT_TRUE(ScopedTempDir::WriteFile("T.dbf", bytes));
    Status status;
    file_ = testsupport::SystemEnv().OpenExclusive("T.dbf", &status);
    ASSERT_NE(file_, nullptr) << status.system_code();
  }

  // Whether the `got` bytes read at `offset` are the file's.
  static bool Matches(const std::string& read, uint64_t offset, size_t got) {
    for (size_t i = 0; i < got; ++i) {
      if (read[i] != ByteAt(offset + i)) return false;
    }
    return true;
  }

  ScopedTempDir dir_;
  std::unique_ptr<ExclusiveFile> file_;
};

TEST_F(ExclusiveFileTest, AReadGivesTheBytesAtItsOffsetAndStopsAtTheEnd) {
  struct Case {
    const char* what;
    uint64_t offset;
    size_t size;
    size_t got;
  };
  const Case cases[] = {
      {"the whole file", 0, kSize, kSize},
      {"a record inside", 123'457, 80, 80},
      {"across the end", kSize - 10, 100, 10},
      {"at the end", kSize, 10, 0},
      {"past the end", kSize + 5000, 10, 0},
      {"far past the end", uint64_t{1} << 62, 10, 0},
      {"at an offset no file reaches", UINT64_MAX - 4, 10, 0},
      {"nothing", 500, 0, 0},
  };
  // In this order and again backwards: where the last read ended says
  // nothing of where the next one reads.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
      SCOPED_TRACE(c.what);
      std::string read(c.size, '\0');
      const size_t got = file_->ReadAt(c.offset, read.data(), c.size);
      EXPECT_EQ(got, c.got);
      EXPECT_TRUE(Matches(read, c.offset, got));
    }
  }
}

TEST_F(ExclusiveFileTest, ReadsFromSeveralThreadsAtOnceEachGetTheirOwnBytes) {
  constexpr int kThreads = 4;
  constexpr int kReads = 3000;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      uint64_t state = 977 + static_cast<uint64_t>(t);
      std::string read;
      for (int i = 0; i < kReads; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t offset = (state >> 20) % kSize;
        const size_t size = 1 + static_cast<size_t>((state >> 50) % 2048);
        read.assign(size, '\0');
        const size_t got = file_->ReadAt(offset, read.data(), size);
        const size_t expected = static_cast<size_t>(std::min<uint64_t>(size, kSize - offset));
        if (got != expected || !Matches(read, offset, got)) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace tabrin::data
