// The index build where the real system gives the fault: a file size limit
// (in a child process) for the writes, memory the kernel refuses, and a
// build killed with SIGKILL. The engine's answers to the same faults
// through the fault Env run everywhere (ntx_build_test.cc).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "data/ntx_build.h"
#include "data/tests/ntx_test_support.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using ntxtest::HashKey;
using ntxtest::ScratchDir;

// Runs `body` in a child and returns its exit status (or -signal).
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int WithFileSizeLimit(rlim_t bytes, const std::function<Status()>& build) {
  signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  return int(build().code());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TABRIN_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TABRIN_UNDER_SANITIZER 1
#endif
#endif

TEST(NtxBuildTest, SortTempFileThatCannotBeWrittenLeavesNothing) {
  ScratchDir dir;
  int status = InChild([&] {
    return WithFileSizeLimit(256 << 10, [&] {
      return BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "JUG", 32, 50000,
                      [](uint32_t r, char* out) { HashKey(r, out, 32); }, {64 << 10});
    });
  });
  EXPECT_EQ(status, int(Status::Code::kNoTempFile));
  EXPECT_TRUE(dir.Names().empty());
}

TEST(NtxBuildTest, IndexThatCannotBeWrittenLeavesNothing) {
  ScratchDir dir;
  int status = InChild([&] {
    return WithFileSizeLimit(256 << 10, [&] {
      return BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "JUG", 32, 50000,
                      [](uint32_t r, char* out) { HashKey(r, out, 32); });
    });
  });
  // A write refused for the file size limit: neither a full disk nor a
  // quota.
  EXPECT_EQ(status, int(Status::Code::kIoError));
  EXPECT_TRUE(dir.Names().empty());
}

TEST(NtxBuildTest, KeyBufferThatCannotBeAllocatedGivesNoMemory) {
#ifdef TABRIN_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator aborts on a refused allocation";
#endif
  if (ntxtest::ReadFile("/proc/sys/vm/overcommit_memory").substr(0, 1) == "1") {
    GTEST_SKIP() << "the kernel grants any allocation";
  }
  ScratchDir dir;
  auto never = [](uint32_t, char*) { throw std::runtime_error("a key was read"); };
  Status status = Status::Code::kOk;
  try {
    // About a terabyte of keys, with a budget that lets them all in memory.
    status = BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "JUG", 256, UINT32_MAX, never,
                      {SIZE_MAX / 2});
  } catch (const std::runtime_error&) {
    FAIL() << "the key buffer was granted";
  }
  EXPECT_EQ(status, Status::Code::kNoMemory);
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
      // Killed before it ends: no answer to look at.
      (void)BuildNtx(testsupport::SystemEnv(), dir.File("T.ntx"), "UPPER(JUG)", 32, kRecords,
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
    // Killed before it ends: no answer to look at.
    (void)BuildNtx(
        testsupport::SystemEnv(), dir.File("T.ntx"), "UPPER(JUG)", 32, kRecords,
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

// The index is made private (mkstemp) or with no name at all, and must end
// with the mode a plain create would give it.
TEST(NtxBuildTest, IndexTakesTheModeOfAPlainCreate) {
  ScratchDir dir;
  const std::string path = dir.File("X.ntx");
  auto keys = ntxtest::MakeKeys(100, 16);
  ASSERT_EQ(
      BuildNtx(testsupport::SystemEnv(), path, "UPPER(JUG)", 16, 100, ntxtest::SourceOf(keys)),
      Status::Code::kOk);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
}  // namespace tabrin::data
