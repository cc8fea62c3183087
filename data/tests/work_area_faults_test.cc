// The work area's answers to the system's faults, through the fault Env, on
// every system: an index build whose file cannot be made, written or
// flushed; a table or index held by another program; reads cut short; a
// table whose mapping lost its bytes. (The real system calls behind each
// kind of fault are proved once each by the POSIX tests and the end-to-end
// tests.)
#include <filesystem>
#include <optional>

#include "data/engine_reports.h"
#include "data/tests/table_fixture.h"
#include "data/tests/table_open_reports.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using testsupport::UnrecoverableFailure;
using testsupport::WrittenFile;

std::vector<std::string> ManyNames(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("Player " + std::to_string((i * 7919) % n));
  return names;
}

// Only the table: no index and no hidden file of one.
void ExpectOnlyTheTable() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"FIDEEN03.dbf"});
}

struct BuildFault {
  const char* name;
  std::function<void(testsupport::FaultEnv&)> inject;
  const char* text;  // of the unrecoverable failure
};

const BuildFault kBuildFaults[] = {
    {"DiskFullAtTheFirstWrite",
     [](testsupport::FaultEnv& e) {
       e.FailWrite(WrittenFile::kPending, 1, Status::Code::kNoSpace);
     },
     "Cannot write index file: disk full"},
    {"QuotaAtALaterWrite",
     [](testsupport::FaultEnv& e) { e.FailWrite(WrittenFile::kPending, 2, Status::Code::kQuota); },
     "Cannot write index file: disk quota exceeded"},
    {"IoErrorAtAWrite",
     [](testsupport::FaultEnv& e) {
       e.FailWrite(WrittenFile::kPending, 1, Status::Code::kIoError);
     },
     "Cannot write index file: write error"},
    {"FlushRefusedByTheDisk", [](testsupport::FaultEnv& e) { e.FailFlush(Status::Code::kIoError); },
     "Cannot write index file: write error"},
    {"FlushFindsTheDiskFull", [](testsupport::FaultEnv& e) { e.FailFlush(Status::Code::kNoSpace); },
     "Cannot write index file: disk full"},
};

void PrintTo(const BuildFault& fault, std::ostream* os) { *os << fault.name; }

class IndexBuildFaultTest : public TableTest, public ::testing::WithParamInterface<BuildFault> {};

// Large enough for the index to take more than one write.
TEST_P(IndexBuildFaultTest, EndsTheRunWithItsReasonAndLeavesNoIndex) {
  OpenTable(ManyNames(60'000));
  GetParam().inject(env_);
  try {
    area_.BuildIndex("FIDEEN03", "UPPER(JUG)");
    FAIL() << "the build ended normally";
  } catch (const UnrecoverableFailure& f) {
    EXPECT_EQ(f.number, 9000u);
    EXPECT_STREQ(f.what(), GetParam().text);
  }
  ExpectOnlyTheTable();
  // The next build, with the disk well again, makes the index.
  env_.Clear();
  EXPECT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  EXPECT_EQ(area_.index_order(), 1);
  EXPECT_TRUE(failures_.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, IndexBuildFaultTest, ::testing::ValuesIn(kBuildFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The builds that end the run say why in its words; the others end without
// a word here (a report, or nothing at all).
TEST(IndexBuildFailureText, WordsForTheBuildsThatEndTheRun) {
  const std::pair<Status::Code, const char*> rows[] = {
      {Status::Code::kNoMemory, "Not enough room for index buffer"},
      {Status::Code::kNoTempFile, "Cannot create temp file"},
      {Status::Code::kNoSpace, "Cannot write index file: disk full"},
      {Status::Code::kOk, ""},
      {Status::Code::kCannotCreate, ""},
      {Status::Code::kUnusableKey, ""},
      {Status::Code::kTableLost, ""},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(IndexBuildFailureText(code), text) << code;
}

TEST_F(TableTest, BuildWhoseFileCannotBeMadeLeavesNoIndexWithoutAWord) {
  OpenTable(ManyNames(10));
  env_.RefuseCreate(WrittenFile::kPending);
  area_.GoBottom();
  EXPECT_FALSE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  EXPECT_TRUE(failures_.reports.empty());
  EXPECT_EQ(area_.index_order(), 0);
  EXPECT_EQ(area_.recno(), 10u);
  ExpectOnlyTheTable();
}

TEST_F(TableTest, BuildSweepsTheLeftoversOfItsOwnIndexFirst) {
  OpenTable(ManyNames(10));
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  EXPECT_EQ(env_.leftover_sweeps("FIDEEN03.ntx"), 1);
  EXPECT_EQ(env_.leftover_sweeps("FIDEEN03.dbf"), 0);
}

// ---- Files held by another program ---------------------------------------------

TEST_F(TableTest, TableInUseGivesCode32UntilItIsFree) {
  WriteTable(kNames);
  env_.RefuseOpen("FIDEEN03.dbf");
  testsupport::ScriptedFailures failures({Answer::kRetry});
  WorkArea area(failures, env_);
  EXPECT_FALSE(area.Use("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 2u);
  ExpectReport(failures.reports[0], kInUse, 0);
  ExpectReport(failures.reports[1], kInUse, 1);
  env_.Clear();
  EXPECT_TRUE(area.Use("FIDEEN03"));
}

// A file found in the directory but gone at the open, and any other refusal
// of the system (its own code shown).
TEST_F(TableTest, TableOpenRefusedOtherwiseGivesTheCodeOfTheKind) {
  WriteTable(kNames);
  env_.RefuseOpen("FIDEEN03.dbf", Status::Code::kNotFound);
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  env_.RefuseOpen("FIDEEN03.dbf", Status::Code::kIoError);
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 2u);
  EXPECT_EQ(failures_.reports[0].os_code, 2);
  EXPECT_EQ(failures_.reports[1].os_code, 5);  // the fault Env's code
}

// ---- Reads cut short -------------------------------------------------------------

TEST_F(TableTest, HeaderOrDescriptorsReadShortAreCorrupt) {
  WriteTable(kNames);
  env_.CutReads("FIDEEN03.dbf", 20);
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  env_.CutReads("FIDEEN03.dbf", 32 + 40);
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 2u);
  ExpectReport(failures_.reports[0], Corrupt(Corruption::kHeaderShort));
  ExpectReport(failures_.reports[1], Corrupt(Corruption::kDescriptorsShort));
}

// The records are read one by one from the file: one cut short is the read
// error, and the record reads as blank.
TEST_F(TableTest, RecordReadShortGivesTheReadError) {
  OpenTable(ManyNames(10));
  const uint64_t record = 1 + 20 + 4 + 8 + 1;
  env_.CutReads("FIDEEN03.dbf", HeaderLength(4) + 4 * record + 10);
  for (int i = 0; i < 10 && !area_.eof(); ++i) area_.Skip(1);
  ASSERT_FALSE(failures_.reports.empty());
  EXPECT_EQ(failures_.reports[0].generic_code, kCodeRead);
  EXPECT_EQ(failures_.reports[0].sub_code, std::optional<int>(1010));
}

// ---- A mapping that lost its bytes -------------------------------------------------

struct Reading {
  const char* name;
  std::function<void(WorkArea&)> read;
};

// Every pass that reads the mapping, after another program cut the table;
// the build on several threads when the table is large enough for them.
TEST_F(TableTest, PassesOverATableWhoseMappingLostItsBytesGiveTheReadError) {
  const Reading readings[] = {
      {"BuildTheIndex", [](WorkArea& a) { a.BuildIndex("FIDEEN03", "UPPER(JUG)"); }},
      {"LocateContains", [](WorkArea& a) { a.LocateContains(1, "ZZZ"); }},
      {"SkipThrough",
       [](WorkArea& a) {
         for (int i = 0; i < 300'000 && !a.eof(); ++i) a.Skip(1);
       }},
  };
  WriteTable(ManyNames(200'000));
  env_.SetProcessors(4);
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.name);
    area_.CloseAll();
    env_.Clear();
    env_.SetProcessors(4);
    failures_.reports.clear();
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    env_.LoseMappings("FIDEEN03.dbf");
    reading.read(area_);
    ASSERT_FALSE(failures_.reports.empty());
    EXPECT_EQ(failures_.reports[0].generic_code, kCodeRead);
    EXPECT_EQ(failures_.reports[0].sub_code, std::optional<int>(1010));
    EXPECT_EQ(area_.index_order(), 0);
    ExpectOnlyTheTable();
  }
}

}  // namespace
}  // namespace tabrin::data
