/*
 * Runs whole imports, from the arguments to the files left on disk, and checks the exit code, the
 * output and the directory afterwards. A test scripts the list's players, damage or failure, sets
 * any disk fault on the environment, and then calls the helper that parses the arguments and
 * starts the import. Files are real and live in a scratch directory, while list, clock and output
 * streams are the fixture's own. Most of the care goes to failures: an old table must survive
 * them.
 */
#include "import/run_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/env.h"
#include "data/work_area.h"
#include "import/copy_list.h"
#include "import/tests/faulty_env.h"
#include "import/tests/list_infos.h"
#include "import/tests/scripted_list_reader.h"
#include "testsupport/unit_scripted_failures.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::import {
namespace {

namespace fs = std::filesystem;

// A whole import into a scratch directory (made current by ScopedTempDir),
// of a list the test scripts, with its output and a clock of its own.
class RunImportTest : public ::testing::Test {
 protected:
  RunImportTest() : reader_(std::make_unique<ScriptedListReader>(Standard2003Info())) {}

  void Players(int n) {
    for (int i = 0; i < n; ++i) {
      reader_->AddPlayer(3 + static_cast<uint64_t>(i),
                         {{Column::kId, std::to_string(4100000 + (i * 7919) % 100000)},
                          {Column::kName, "Player " + std::to_string((i * 7919) % 1000)},
                          {Column::kFederation, "ESP"},
                          {Column::kRating, std::to_string(2000 + i % 800)},
                          {Column::kFlag, i % 3 == 0 ? "i" : ""}});
    }
  }

  // Returns the exit code. Once the list has been opened the scripted reader is gone, so script
  // everything beforehand and import once per test.
  int Run(std::vector<std::string_view> args, bool terminal = false) {
    // The clock moves 30 on at each reading, so time passes without any waiting. The path is noted
    // before anything else in the opener, so an empty one proves that the list was never asked
    // for.
    ImportIo io{env_,
                [this](const std::string& path, std::string* error) -> std::unique_ptr<ListReader> {
                  opened_ = path;
                  // Stands in for a list that cannot be opened: the message is handed over with no
                  // reader.
                  if (!open_error_.empty()) {
                    *error = open_error_;
                    return nullptr;
                  }
                  // Ownership goes to the import, and the fixture's pointer is null from here on.
                  return std::move(reader_);
                },
                [this](std::string_view s) { out_ += s; },
                [this](std::string_view s) { err_ += s; },
                terminal,
                [this] { return now_ += 30; }};
    // Goes through the real parser, so a test's arguments are those a user would type; any that do
    // not ask for an import fail here.
    const ImportRequest request = ReadImportCommandLine(args, "FIDEEN03.dbf");
    EXPECT_EQ(request.action, ImportRequest::Action::kImport);
    return RunImport(request, {"FIDEEN03", "JUG"}, io);
  }

  // The names in the directory, sorted: nothing hidden may stay.
  static std::vector<std::string> Files(const std::string& dir = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Read(const std::string& name) {
    return testsupport::ScopedTempDir::ReadFile(name);
  }

  // Declared first, so the directory is there before the other members are made and goes only
  // after they are destroyed.
  testsupport::ScopedTempDir dir_;
  // Passes everything through until a test tells it which file is to fail.
  FaultyEnv env_;
  std::unique_ptr<ScriptedListReader> reader_;
  std::string open_error_;
  std::string opened_;
  std::string out_;
  std::string err_;
  uint64_t now_ = 0;
};

// Imports 3000 players, each name three times, then has the work area index a copy of the same
// table and compares the two index files byte by byte. Equal names must therefore come in the same
// order too.
TEST_F(RunImportTest, WritesTheTableAndTheIndexTheProgramWouldBuild) {
  Players(3000);
  ASSERT_EQ(Run({"list.txt"}), 0) << err_;
  EXPECT_EQ(opened_, "list.txt");
  EXPECT_EQ(Files(), (std::vector<std::string>{"FIDEEN03.dbf", "FIDEEN03.ntx"}));
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_.rfind("tabrin-import: 3,000 players written to FIDEEN03.dbf from FIDE standard "
                       "list, 2002-2004 layout, JAN03; no characters converted; no lines skipped; ",
                       0),
            0u)
      << out_;

  // The program's own build of the same table, in a directory of its own.
  const std::string imported = Read("FIDEEN03.ntx");
  fs::create_directory("own");
  fs::copy_file("FIDEEN03.dbf", "own/FIDEEN03.dbf");
  // The work area is given a bare table name, so the copy's directory has to be the current one
  // while it builds.
  fs::current_path("own");
  {
    // Reports from the work area go here; the block ends both objects before the index is read
    // back.
    testsupport::ScriptedFailures failures;
    data::WorkArea area(failures, testsupport::SystemEnv());
    ASSERT_TRUE(area.Use("FIDEEN03"));
    ASSERT_TRUE(area.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  }
  const std::string own = Read("FIDEEN03.ntx");
  fs::current_path("..");
  EXPECT_EQ(imported.size(), own.size());
  // Compared as a plain truth value, so that a difference does not print two whole binary files.
  EXPECT_TRUE(imported == own) << "the imported index differs from the program's own";
}

TEST_F(RunImportTest, IntoAnotherDirectory) {
  Players(10);
  fs::create_directory("demo");
  ASSERT_EQ(Run({"list.txt", "demo"}), 0) << err_;
  EXPECT_EQ(Files("demo"), (std::vector<std::string>{"FIDEEN03.dbf", "FIDEEN03.ntx"}));
  EXPECT_NE(out_.find("written to demo/FIDEEN03.dbf"), std::string::npos) << out_;
}

// The path in the message is the table's, not the list's, since it is the target that cannot be
// written.
TEST_F(RunImportTest, MissingDirectoryIsNamed) {
  Players(10);
  EXPECT_EQ(Run({"list.txt", "nowhere"}), 1);
  EXPECT_EQ(err_, "tabrin-import: nowhere/FIDEEN03.dbf: cannot be written: no such directory\n");
}

TEST_F(RunImportTest, ExistingTableIsReplacedOnlyWhenAsked) {
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.dbf", "old table"));
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.ntx", "old index"));
  Players(10);
  EXPECT_EQ(Run({"list.txt"}), 1);
  EXPECT_EQ(err_, "tabrin-import: FIDEEN03.dbf: already exists; --replace replaces it\n");
  EXPECT_EQ(opened_, "");  // the list was not even opened
  EXPECT_EQ(Read("FIDEEN03.dbf"), "old table");
  EXPECT_EQ(Read("FIDEEN03.ntx"), "old index");
  EXPECT_EQ(out_, "");
}

TEST_F(RunImportTest, ReplaceTakesTheNewTableAndItsOwnIndex) {
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.dbf", "old table"));
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.ntx", "old index"));
  Players(10);
  ASSERT_EQ(Run({"--replace", "list.txt"}), 0) << err_;
  EXPECT_EQ(Files(), (std::vector<std::string>{"FIDEEN03.dbf", "FIDEEN03.ntx"}));
  // The old content began with a letter, so this first byte shows that a new table took its place.
  EXPECT_EQ(Read("FIDEEN03.dbf")[0], 0x03);
  EXPECT_NE(Read("FIDEEN03.ntx"), "old index");
}

// Even with --replace, a table that is open elsewhere must stay. The test plays the other program
// by holding the file through the system's environment.
TEST_F(RunImportTest, TableHeldByAnotherProgramIsNeverReplaced) {
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.dbf", "old table"));
  data::Status status;
  std::unique_ptr<data::ExclusiveFile> held =
      testsupport::SystemEnv().OpenExclusive("FIDEEN03.dbf", &status);
  ASSERT_NE(held, nullptr);
  Players(10);
  EXPECT_EQ(Run({"--replace", "list.txt"}), 1);
  EXPECT_EQ(err_,
            "tabrin-import: FIDEEN03.dbf: in use by another program (tabrin?): not replaced\n");
  // Let go before the file is read back, so that the check does not depend on reading a held file.
  held.reset();
  EXPECT_EQ(Read("FIDEEN03.dbf"), "old table");
  EXPECT_EQ(Files(), (std::vector<std::string>{"FIDEEN03.dbf"}));
}

TEST_F(RunImportTest, ListThatIsNoListWritesNothing) {
  open_error_ = "line 1: not a FIDE rating list (no ID number at the start of a line)";
  EXPECT_EQ(Run({"notes.txt"}), 1);
  EXPECT_EQ(err_,
            "tabrin-import: notes.txt: line 1: not a FIDE rating list (no ID number at the start "
            "of a line)\n");
  // Not even an empty table or a pending file may be left when the list is refused.
  EXPECT_TRUE(Files().empty());
}

// The failure follows 5000 good players, on the line after the last of them, so the import is well
// under way when it has to give up. Both old files must still be there with their content.
TEST_F(RunImportTest, FailureInsideTheListWritesNothingAndKeepsTheOldTable) {
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.dbf", "old table"));
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.ntx", "old index"));
  Players(5000);
  reader_->AddFailure("line 5003: a line of 70000 bytes: no FIDE list has one");
  EXPECT_EQ(Run({"--replace", "l.txt"}), 1);
  EXPECT_EQ(err_, "tabrin-import: l.txt: line 5003: a line of 70000 bytes: no FIDE list has one\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"FIDEEN03.dbf", "FIDEEN03.ntx"}));
  EXPECT_EQ(Read("FIDEEN03.dbf"), "old table");
  EXPECT_EQ(Read("FIDEEN03.ntx"), "old index");
}

// One damaged line comes before the players and one after them, so skipping has to work at either
// end without stopping the import.
TEST_F(RunImportTest, DamagedLinesAreSkippedAndNamedInTheSummary) {
  reader_->AddDamaged(7, "the ID is not a number");
  Players(500);
  reader_->AddDamaged(900, "a line cut short");
  reader_->conversions_.converted = 17;
  ASSERT_EQ(Run({"l.txt"}), 0) << err_;
  EXPECT_NE(out_.find("; 17 characters converted to code page 850; 2 damaged lines skipped (lines "
                      "7, 900); "),
            std::string::npos)
      << out_;
}

TEST_F(RunImportTest, ProgressOnlyOnATerminalAndWipedBeforeTheSummary) {
  // Twenty strides give the import several chances to report; with 20,480 players in the summary,
  // a stride is 1024.
  Players(static_cast<int>(20 * kProgressStride));
  reader_->set_total(20 * kProgressStride);
  ASSERT_EQ(Run({"l.txt"}, true), 0) << err_;
  ASSERT_FALSE(err_.empty());
  EXPECT_EQ(err_[0], '\r');
  EXPECT_NE(err_.find(" players, "), std::string::npos);
  // The line is redrawn in place with carriage returns, so a newline would leave stale progress on
  // the screen.
  EXPECT_EQ(err_.find('\n'), std::string::npos);
  EXPECT_EQ(err_.back(), '\r');  // the wipe: blanks over the line, back to its start
  EXPECT_EQ(out_.rfind("tabrin-import: 20,480 players written", 0), 0u) << out_;
}

// A full disk at each step: the old table and index stay as they were
// (or, once the old index is gone, the old table alone, which tabrin
// indexes), nothing else is left, and the run says so.
struct DiskFullCase {
  const char* label;
  // An empty name matches no file in the faulty environment, so that fault stays off.
  const char* append_fails;  // the file whose appends fail, or ""
  uint64_t after_bytes;
  const char* commit_fails;  // the file whose commit fails, or ""
  const char* message;
  // The exact directory afterwards, which also shows that no pending file stayed behind.
  std::vector<std::string> left;
  // False where the old index is already gone when the failure comes; its content is then not
  // read.
  bool old_index_stays;
};

void PrintTo(const DiskFullCase& c, std::ostream* os) { *os << c.label; }

// The plain fixture takes no parameter, so the parameter interface is added beside it;
// TestWithParam would bring in a second Test base.
class RunImportDiskFullTest : public RunImportTest,
                              public ::testing::WithParamInterface<DiskFullCase> {};

TEST_P(RunImportDiskFullTest, FailedWriteKeepsTheOldTable) {
  const DiskFullCase& c = GetParam();
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.dbf", "old table"));
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("FIDEEN03.ntx", "old index"));
  // Both faults are set before the run, because a pending file takes its limit and its commit
  // fault when it is created.
  env_.FailAppendsAfter(c.append_fails, c.after_bytes);
  env_.FailCommitOf(c.commit_fails);
  Players(5000);
  EXPECT_EQ(Run({"--replace", "l.txt"}), 1);
  EXPECT_EQ(err_, std::string("tabrin-import: ") + c.message + "\n");
  EXPECT_EQ(out_, "");
  EXPECT_EQ(Files(), c.left);
  EXPECT_EQ(Read("FIDEEN03.dbf"), "old table");
  if (c.old_index_stays) {
    EXPECT_EQ(Read("FIDEEN03.ntx"), "old index");
  }
}

// The cases follow the import's steps. At 200,000 bytes the table fails once 5000 players need
// more than 40 bytes each; the index fails beyond 4096. In both, the two old files are untouched.
// In the last case all writing succeeds and only the table's commit fails: the old index has been
// removed by then, so the old table is left alone and the message has to say so.
INSTANTIATE_TEST_SUITE_P(
    Steps, RunImportDiskFullTest,
    ::testing::Values(DiskFullCase{"WhileWritingTheTable",
                                   "FIDEEN03.dbf",
                                   200000,
                                   "",
                                   "FIDEEN03.dbf: cannot be written: the disk is full",
                                   {"FIDEEN03.dbf", "FIDEEN03.ntx"},
                                   true},
                      DiskFullCase{"WhileWritingTheIndex",
                                   "FIDEEN03.ntx",
                                   4096,
                                   "",
                                   "FIDEEN03.ntx: the index cannot be built: the disk is full",
                                   {"FIDEEN03.dbf", "FIDEEN03.ntx"},
                                   true},
                      DiskFullCase{
                          "WhenNamingTheTable",
                          "",
                          0,
                          "FIDEEN03.dbf",
                          "FIDEEN03.dbf: cannot be written: the disk is full; the old table stays, "
                          "without its index",
                          {"FIDEEN03.dbf"},
                          false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tabrin::import
