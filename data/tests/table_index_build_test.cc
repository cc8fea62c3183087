// The index build over a table that has no name yet, as the importer makes
// it: the table written into a pending file and read back, its index built
// into another, both committed over an old table and index. The result is
// the program's own index, byte for byte.
#include "data/table_index_build.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/dbf_table.h"
#include "data/tests/table_fixture.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

std::vector<std::string> Names(int n, const char* stem) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    // Out of order, with equal names among them.
    names.push_back(std::string(stem) + std::to_string((i * 7919) % (n / 2 + 1)));
  }
  return names;
}

class TableIndexBuildTest : public TableTest {
 protected:
  static std::unique_ptr<PendingFile> Create(const std::string& final_path) {
    Status status;
    return testsupport::SystemEnv().CreatePending(final_path, &status);
  }
};

TEST_F(TableIndexBuildTest, AnIndexBuiltFromAPendingTableIsTheProgramsOwn) {
  // The program's index of the new table, built in the current directory.
  OpenIndexed(Names(3000, "Player, "));
  area_.CloseAll();  // Windows reads no file held for exclusive use
  const std::string table_bytes = ScopedTempDir::ReadFile("FIDEEN03.dbf");
  const std::string index_bytes = ScopedTempDir::ReadFile("FIDEEN03.ntx");
  ASSERT_FALSE(index_bytes.empty());

  // An old table and its index in the importer's directory.
  std::filesystem::create_directory("DIR");
  ASSERT_TRUE(tools::WriteDbf("DIR/FIDEEN03.dbf", PlayerFields(), PlayerRecords({"Old, One"})));
  ASSERT_TRUE(ScopedTempDir::WriteFile("DIR/FIDEEN03.ntx", "old index"));

  Env& env = testsupport::SystemEnv();
  env.RemoveLeftovers("DIR/FIDEEN03.dbf");
  env.RemoveLeftovers("DIR/FIDEEN03.ntx");
  auto table_file = Create("DIR/FIDEEN03.dbf");
  auto index_file = Create("DIR/FIDEEN03.ntx");
  ASSERT_NE(table_file, nullptr);
  ASSERT_NE(index_file, nullptr);
  // The count is patched in at the end, as a writer that streams does.
  std::string header = table_bytes.substr(0, 32);
  header.replace(4, 4, std::string(4, '\0'));
  ASSERT_EQ(table_file->Append(header.data(), header.size()), Status::Code::kOk);
  ASSERT_EQ(table_file->Append(table_bytes.data() + 32, table_bytes.size() - 32),
            Status::Code::kOk);
  ASSERT_EQ(table_file->WriteAt(4, table_bytes.data() + 4, 4), Status::Code::kOk);
  {
    testsupport::ScriptedFailures failures;
    auto table = DbfTable::OpenFile(table_file->ReadBack(), "FIDEEN03.dbf", failures, "IMPORT");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(failures.reports.empty());
    EXPECT_EQ(table->record_count(), 3000u);
    ASSERT_EQ(BuildTableIndex(env, *table, "UPPER(JUG)", *index_file), Status::Code::kOk);
  }
  EXPECT_EQ(ScopedTempDir::ReadFile("DIR/FIDEEN03.ntx"), "old index");
  ASSERT_TRUE(env.RemoveFile("DIR/FIDEEN03.ntx").ok());
  ASSERT_EQ(table_file->Commit(), Status::Code::kOk);
  ASSERT_EQ(index_file->Commit(), Status::Code::kOk);

  EXPECT_EQ(ScopedTempDir::ReadFile("DIR/FIDEEN03.dbf"), table_bytes);
  EXPECT_EQ(ScopedTempDir::ReadFile("DIR/FIDEEN03.ntx"), index_bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("DIR"), {}), 2);
}

TEST_F(TableIndexBuildTest, ATableFileReadBackIsCheckedAsAnOpenedOne) {
  auto pending = Create("FIDEEN03.dbf");
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending->Append("\x03short", 6), Status::Code::kOk);
  testsupport::ScriptedFailures failures;
  EXPECT_EQ(DbfTable::OpenFile(pending->ReadBack(), "FIDEEN03.dbf", failures, "IMPORT"), nullptr);
  ASSERT_EQ(failures.reports.size(), 1u);
  EXPECT_EQ(failures.reports[0].generic_code, kCodeCorruption);
  EXPECT_EQ(failures.reports[0].corruption, Corruption::kHeaderShort);
  EXPECT_EQ(failures.reports[0].file_name, "FIDEEN03.dbf");
  EXPECT_EQ(failures.reports[0].routine, "IMPORT");
}

TEST_F(TableIndexBuildTest, KeysThatCannotBeBuiltAreToldBeforeAnythingIsWritten) {
  WriteTable({"A", "B"});
  auto table = DbfTable::Open(env_, "FIDEEN03", failures_, "TEST");
  ASSERT_NE(table, nullptr);
  const struct {
    const char* key;
    Status::Code status;
  } cases[] = {{"UPPER(JUG)", Status::Code::kOk},
               {"JUG", Status::Code::kOk},
               {"UPPER(NOPE)", Status::Code::kUnusableKey},
               {"JUG+ELO", Status::Code::kUnusableKey}};
  for (const auto& c : cases) {
    EXPECT_EQ(CheckTableIndex(*table, c.key), c.status) << c.key;
    auto out = Create("X.ntx");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(BuildTableIndex(testsupport::SystemEnv(), *table, c.key, *out), c.status) << c.key;
  }
  EXPECT_FALSE(std::filesystem::exists("X.ntx"));
}

}  // namespace
}  // namespace tabrin::data
