// Opening the table where the real system gives the fault: another
// process's lock, file modes and file times to the nanosecond. The
// engine's answers to the same faults through the
// fault Env run everywhere (work_area_faults_test.cc).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/tests/table_fixture.h"
#include "data/tests/table_open_reports.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

TEST_F(TableTest, TableLockedByAnotherProcessGivesCode32) {
  WriteTable(kNames);
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testsupport::ScriptedFailures failures;
    WorkArea second(failures, testsupport::SystemEnv());
    const bool opened = second.Use("FIDEEN03");
    int code = failures.reports.size() == 1 ? failures.reports[0].os_code : 99;
    _exit(opened ? 100 : code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 32);
  // Still ours: the first area reads on.
  EXPECT_EQ(area_.record_count(), 3u);
}

// The table is never written: one the user may only read is opened for
// exclusive use without write access, and still refuses a second copy.
TEST_F(TableTest, ReadOnlyFileOpensAndStillRefusesASecondCopy) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  WriteTable(kNames);
  ASSERT_EQ(chmod("FIDEEN03.dbf", 0444), 0);
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_TRUE(failures_.reports.empty());
  area_.GoBottom();
  EXPECT_EQ(area_.recno(), 3u);
  testsupport::ScriptedFailures failures;
  WorkArea second(failures, testsupport::SystemEnv());
  EXPECT_FALSE(second.Use("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 1u);
  ExpectReport(failures.reports[0], kInUse);
}

TEST_F(TableTest, FileThatCannotBeReadAtAllIsAccessDeniedCode32) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteTable(kNames);
  ASSERT_EQ(chmod("FIDEEN03.dbf", 0000), 0);
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectReport(failures_.reports[0], kInUse);
}

TEST_F(TableTest, RunLeavesTableBytesAndTimeUnchanged) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("Name" + std::to_string(i * 7919 % 200));
  WriteTable(names, {3, 77});
  // An old modification time, so that any write would show.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "FIDEEN03.dbf", times, 0), 0);
  const std::string before = ScopedTempDir::ReadFile("FIDEEN03.dbf");
  {
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
    area_.Seek("NAME1");
    area_.LocateContains(1, "E19");
    area_.Continue();
    for (area_.GoTop(); !area_.eof(); area_.Skip(1)) area_.FieldBytes(2);
    area_.CloseAll();
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
    area_.GoBottom();
    area_.CloseAll();
  }
  struct stat st;
  ASSERT_EQ(stat("FIDEEN03.dbf", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);
  EXPECT_EQ(ScopedTempDir::ReadFile("FIDEEN03.dbf"), before);
  EXPECT_TRUE(failures_.reports.empty());
}

}  // namespace
}  // namespace tabrin::data
