// The POSIX side of the operating-system seam: mappings that lose their
// file, the SIGBUS handler's place in the chain, exclusive use without
// write access, a reading thread's own handle, large pages, and the
// leftovers of killed builds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "data/env.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

class EnvPosixTest : public ::testing::Test {
 protected:
  static std::unique_ptr<ExclusiveFile> Open(const std::string& name, Status* status = nullptr) {
    Status ignored;
    return testsupport::SystemEnv().OpenExclusive(name, status ? status : &ignored);
  }
  ScopedTempDir dir_;
};

// Three pages and a bit, each page filled with its own letter.
std::string Pages(long page, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += std::string(static_cast<size_t>(page), char('a' + i));
  return bytes + "tail";
}

TEST_F(EnvPosixTest, MappingOfAFileShrunkUnderItReadsZerosAndSaysSo) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", Pages(page, 3)));
  auto file = Open("t.dbf");
  ASSERT_NE(file, nullptr);
  auto map = file->Map();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->size(), static_cast<uint64_t>(3 * page + 4));
  EXPECT_EQ(map->data()[2 * page], 'c');
  EXPECT_FALSE(map->faulted());

  ASSERT_EQ(truncate("t.dbf", page), 0);
  // The first page is still in the file; the rest reads as zeros.
  std::string copy(map->data(), map->size());
  EXPECT_TRUE(map->faulted());
  EXPECT_EQ(copy.substr(0, static_cast<size_t>(page)), std::string(static_cast<size_t>(page), 'a'));
  EXPECT_EQ(copy.find_first_not_of('\0', static_cast<size_t>(page)), std::string::npos);

  // A new mapping starts clean.
  ASSERT_TRUE(ScopedTempDir::WriteFile("t2.dbf", Pages(page, 2)));
  auto other = Open("t2.dbf")->Map();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->data()[page], 'b');
  EXPECT_FALSE(other->faulted());
}

// Outside a mapping of the seam, SIGBUS keeps its meaning: the handler that
// was there before runs, or the default action ends the program.
TEST_F(EnvPosixTest, SigbusOutsideItsMappingsGoesToTheHandlerBefore) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", Pages(page, 3)));
  auto fault_outside = [page] {
    // The seam's handler goes in with the first mapping.
    Status status;
    auto file = testsupport::SystemEnv().OpenExclusive("t.dbf", &status);
    auto map = file->Map();
    int fd = open("t.dbf", O_RDONLY);
    void* own = mmap(nullptr, static_cast<size_t>(3 * page), PROT_READ, MAP_SHARED, fd, 0);
    if (ftruncate(open("t.dbf", O_RDWR), 0) != 0) _exit(3);
    volatile char c = static_cast<const char*>(own)[2 * page];
    (void)c;
    _exit(0);
  };
  // (Each case sets the handler "before" itself: a sanitizer has its own.)
  EXPECT_EXIT(
      {
        signal(SIGBUS, SIG_DFL);
        fault_outside();
      },
      ::testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(
      {
        struct sigaction before {};
        before.sa_handler = [](int) { _exit(42); };
        sigaction(SIGBUS, &before, nullptr);
        fault_outside();
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_EXIT(
      {
        signal(SIGBUS, SIG_DFL);
        Status status;
        auto file = testsupport::SystemEnv().OpenExclusive("t.dbf", &status);
        auto map = file->Map();
        raise(SIGBUS);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGBUS), "");
}

// The hints of reads to come are only hints: any range, empty, past the
// end or beyond any offset, changes nothing and reads nothing wrong.
TEST_F(EnvPosixTest, ReadHintsTakeAnyRangeAndChangeNothing) {
  const long page = sysconf(_SC_PAGESIZE);
  const std::string bytes = Pages(page, 3);
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", bytes));
  struct stat before {};
  ASSERT_EQ(stat("t.dbf", &before), 0);
  auto file = Open("t.dbf");
  ASSERT_NE(file, nullptr);
  const uint64_t size = bytes.size();
  const uint64_t page_size = static_cast<uint64_t>(page);
  const struct {
    uint64_t offset, length;
  } ranges[] = {{0, 0},          {0, 1},          {page_size, 1}, {0, size},
                {size, 0},       {size, 10},      {size - 1, 2},  {size * 100, 1},
                {UINT64_MAX, 1}, {1, UINT64_MAX}, {INT64_MAX, 1}, {UINT64_MAX, UINT64_MAX}};
  for (const auto& r : ranges) file->WillNeed(r.offset, r.length);
  std::string got(bytes.size(), '\0');
  ASSERT_TRUE(file->ReadExactly(0, got.data(), got.size()));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(file->Size(), std::optional<uint64_t>(size));

  // What was just read is in memory; a range that leaves the file is not.
  auto map = file->Map();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->Resident(0, size));
  EXPECT_TRUE(map->Resident(size - 1, 1));
  EXPECT_TRUE(map->Resident(page_size - 1, 2));
  for (const auto& r : ranges) {
    if (r.length == 0 || r.offset > size || r.length > size - r.offset) {
      EXPECT_FALSE(map->Resident(r.offset, r.length)) << r.offset << "+" << r.length;
    }
  }
  file.reset();
  struct stat after {};
  ASSERT_EQ(stat("t.dbf", &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ScopedTempDir::ReadFile("t.dbf"), bytes);
}

TEST_F(EnvPosixTest, ExclusiveUseWithoutWriteAccessStillRefusesASecondHolder) {
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", "bytes"));
  ASSERT_EQ(chmod("t.dbf", 0444), 0);
  auto first = Open("t.dbf");
  ASSERT_NE(first, nullptr);
  // Root may write any file: only a user without the right sees read_only.
  if (geteuid() != 0) {
    EXPECT_TRUE(first->read_only());
  }
  char got[5];
  EXPECT_TRUE(first->ReadExactly(0, got, 5));
  Status status;
  EXPECT_EQ(Open("t.dbf", &status), nullptr);
  EXPECT_EQ(status.code(), Status::Code::kInUse);
  first.reset();
  EXPECT_NE(Open("t.dbf"), nullptr);
}

// A second handle for a reading thread reads the file the first holds,
// whatever has become of its name, and going away leaves it held.
TEST_F(EnvPosixTest, ReaderHandleReadsTheHeldFileAndLeavesItHeld) {
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", "first bytes"));
  auto file = Open("t.dbf");
  ASSERT_NE(file, nullptr);
  auto reader = file->OpenReader();
  if (reader == nullptr) GTEST_SKIP() << "the system gives no second handle";
  std::filesystem::rename("t.dbf", "old.dbf");
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", "other"));
  char got[11];
  ASSERT_TRUE(reader->ReadExactly(0, got, sizeof got));
  EXPECT_EQ(std::string(got, sizeof got), "first bytes");
  EXPECT_EQ(reader->ReadAt(6, got, sizeof got), 5u);  // to the end only
  reader.reset();
  Status status;
  EXPECT_EQ(Open("old.dbf", &status), nullptr);
  EXPECT_EQ(status.code(), Status::Code::kInUse);
}

// A file of a few pages lies in no page of a MiB, and an offset outside
// the mapping in none at all: such a table is read from the file.
TEST_F(EnvPosixTest, SmallFileIsNotInLargePages) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_TRUE(ScopedTempDir::WriteFile("t.dbf", Pages(page, 3)));
  auto map = Open("t.dbf")->Map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->data()[page], 'b');
  EXPECT_FALSE(map->InLargePage(static_cast<uint64_t>(page)));
  EXPECT_FALSE(map->InLargePage(map->size()));
}

TEST_F(EnvPosixTest, LeftoversOfKilledBuildsAreRemovedAndNothingElse) {
  for (const char* name :
       {".FIDEEN03.ntx.a1B2c3", ".FIDEEN03.ntx.123456", "FIDEEN03.ntx", ".FIDEEN03.ntx.toolong7",
        ".FIDEEN03.ntx.abc", ".OTHER.ntx.a1B2c3", ".fideen03.ntx.a1B2c3", "FIDEEN03.ntx.a1B2c3"}) {
    ASSERT_TRUE(ScopedTempDir::WriteFile(name, "x"));
  }
  std::filesystem::create_directory(".FIDEEN03.ntx.dirdir");
  testsupport::SystemEnv().RemoveLeftovers("./FIDEEN03.ntx");
  EXPECT_FALSE(std::filesystem::exists(".FIDEEN03.ntx.a1B2c3"));
  EXPECT_FALSE(std::filesystem::exists(".FIDEEN03.ntx.123456"));
  for (const char* kept :
       {"FIDEEN03.ntx", ".FIDEEN03.ntx.toolong7", ".FIDEEN03.ntx.abc", ".OTHER.ntx.a1B2c3",
        ".fideen03.ntx.a1B2c3", "FIDEEN03.ntx.a1B2c3", ".FIDEEN03.ntx.dirdir"}) {
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  }
}

TEST_F(EnvPosixTest, PendingFileAppearsOnlyAtCommit) {
  Status status;
  auto pending = testsupport::SystemEnv().CreatePending("./I.ntx", &status);
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending->Append("abc", 3), Status::Code::kOk);
  EXPECT_FALSE(std::filesystem::exists("I.ntx"));
  ASSERT_EQ(pending->Commit(), Status::Code::kOk);
  EXPECT_EQ(ScopedTempDir::ReadFile("I.ntx"), "abc");
  // Replacing a file, and one never committed leaving nothing.
  pending = testsupport::SystemEnv().CreatePending("./I.ntx", &status);
  ASSERT_EQ(pending->Append("de", 2), Status::Code::kOk);
  ASSERT_EQ(pending->Commit(), Status::Code::kOk);
  EXPECT_EQ(ScopedTempDir::ReadFile("I.ntx"), "de");
  pending = testsupport::SystemEnv().CreatePending("./J.ntx", &status);
  ASSERT_EQ(pending->Append("fg", 2), Status::Code::kOk);
  pending.reset();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

}  // namespace
}  // namespace tabrin::data
