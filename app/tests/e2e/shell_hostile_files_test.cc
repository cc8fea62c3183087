// Files that another program, a full disk or a damaged copy make hostile:
// a table shrunk under the running program, damaged indexes, an index that
// does not fit on its file system, a build killed on a file system without
// unnamed files, and a table and index the user may only read. Each ends in
// a report the user can read, never in a signal or a silent end.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

namespace fs = std::filesystem;

class ShellHostileFiles : public ShellE2eTest {
 protected:
  // The names in the directory that start with `prefix`.
  std::vector<std::string> NamesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
  }
  // Runs the program once so that it builds the index, and ends it.
  void BuildIndexOnce(std::string_view first_name) {
    Start();
    ASSERT_TRUE(WaitForBrowse(first_name)) << s_->Dump();
    s_->SendKeys("<Esc>");
    ASSERT_EQ(s_->WaitExit(), 0);
    ASSERT_TRUE(Exists("FIDEEN03.ntx"));
  }
  // The quit path after an alert: status 1, the terminal given back.
  void QuitAndExpectLogged(std::string_view description) {
    s_->SendKeys("q");
    EXPECT_EQ(s_->WaitExit(), 1);
    EXPECT_TRUE(s_->terminal_restored());
    EXPECT_NE(Read("error.log").find("   Description: " + std::string(description) + "\r\n"),
              std::string::npos);
  }
};

// ---- A table shrunk while the program runs -----------------------------------

struct ShrinkCase {
  const char* name;
  enum { kToHalf, kToItsHeader, kOverwrittenByAShorterTable } how;
  bool search;  // F8 (a pass over the mapped table) rather than PgDn
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

class ShellTableShrunk : public ShellHostileFiles,
                         public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ShellTableShrunk, GivesTheReadErrorAndQuitEndsWithStatus1) {
  if (testsupport::TestingWindowsBuild() && GetParam().search) {
    GTEST_SKIP() << "Windows refuses to shrink a mapped file; under Wine a Unix process can, and "
                    "the mapping then faults";
  }
  WriteTable(ManyPlayers());
  Start();
  ASSERT_TRUE(WaitForBrowse("JUGADOR 000001")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  const uintmax_t size = fs::file_size(Path("FIDEEN03.dbf"));
  switch (GetParam().how) {
    case ShrinkCase::kToHalf:
      fs::resize_file(Path("FIDEEN03.dbf"), size / 2);
      break;
    case ShrinkCase::kToItsHeader:
      fs::resize_file(Path("FIDEEN03.dbf"), 32 + 3 * 32 + 1);
      break;
    case ShrinkCase::kOverwrittenByAShorterTable: {
      // As a copy over it does: the same file emptied and written anew.
      const std::string table = Read("FIDEEN03.dbf");
      std::FILE* f = std::fopen(Path("FIDEEN03.dbf").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(table.data(), 1, 200 + 33 * 10, f);
      std::fclose(f);
      break;
    }
  }
  if (GetParam().search) {
    s_->SendKeys("<F8>");
    ASSERT_TRUE(s_->WaitForText(13, 6, "BUSCAR")) << s_->Dump();
    s_->SendKeys("XYZ<Enter>");
  } else {
    s_->SendKeys("<PgDn>");
  }
  ASSERT_TRUE(WaitForScreen("Error DBFNTX/1010  Read error")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas(" Quit ")) << s_->Dump();
  EXPECT_FALSE(ScreenHas("Retry"));
  EXPECT_FALSE(ScreenHas("Default"));
  QuitAndExpectLogged("Read error");
}

// The table's mapping puts its SIGBUS handler in front of the terminal's;
// a SIGBUS that is not a read of a vanished page still goes to the
// terminal's handler, which restores the terminal, and ends the program by
// the signal.
TEST_F(ShellHostileFiles, SigbusFromOutsideStillRestoresTheTerminalAndEndsByTheSignal) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Unix signals: a Windows program gets none";
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  WriteTable(ManyPlayers());
  Start();
  ASSERT_TRUE(WaitForBrowse("JUGADOR 000001")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->Signal(SIGBUS);
  EXPECT_EQ(s_->WaitExit(), 128 + SIGBUS);
  EXPECT_TRUE(s_->terminal_restored());
  EXPECT_TRUE(s_->cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShellTableShrunk,
    ::testing::Values(ShrinkCase{"ToHalfThenPgDn", ShrinkCase::kToHalf, false},
                      ShrinkCase{"ToItsHeaderThenPgDn", ShrinkCase::kToItsHeader, false},
                      ShrinkCase{"OverwrittenByAShorterTableThenPgDn",
                                 ShrinkCase::kOverwrittenByAShorterTable, false},
                      ShrinkCase{"ToHalfThenF8", ShrinkCase::kToHalf, true},
                      ShrinkCase{"ToItsHeaderThenF8", ShrinkCase::kToItsHeader, true}),
    [](const ::testing::TestParamInfo<ShrinkCase>& info) { return std::string(info.param.name); });

// ---- Damaged indexes ------------------------------------------------------------

struct DamageCase {
  const char* name;
  enum { kOneByteShort, kRootOutsideTheFile, kRootPageThatCannotBeRead } how;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class ShellDamagedIndex : public ShellHostileFiles,
                          public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ShellDamagedIndex, IsReportedAndDefaultBrowsesInRecordOrder) {
  WriteTable(SmallList());
  BuildIndexOnce("ALONSO, ZENON");
  const uintmax_t size = fs::file_size(Path("FIDEEN03.ntx"));
  switch (GetParam().how) {
    case DamageCase::kOneByteShort:
      fs::resize_file(Path("FIDEEN03.ntx"), size - 1);
      break;
    case DamageCase::kRootOutsideTheFile:
      Patch("FIDEEN03.ntx", 4, std::string("\x00\x00\x10\x00", 4));
      break;
    case DamageCase::kRootPageThatCannotBeRead:
      // The one page after the header, with a count no page can hold.
      Patch("FIDEEN03.ntx", 1024, "\xFF\xFF");
      break;
  }
  Start();
  ASSERT_TRUE(WaitForScreen("Corruption")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas("INDEXADD(         0) Error DBFNTX/1012  Corruption")) << s_->Dump();
  EXPECT_TRUE(ScreenHas("detected: FIDEEN03.ntx Arguments: ()")) << s_->Dump();
  EXPECT_FALSE(ScreenHas("DOS Error"));
  EXPECT_TRUE(ScreenHas(" Quit    Retry    Default "));
  // Retry reads the file again and finds it as damaged.
  s_->SendKeys("r");
  ASSERT_TRUE(s_->WaitIdle());
  ASSERT_TRUE(ScreenHas("DBFNTX/1012  Corruption")) << s_->Dump();
  s_->SendKeys("d");
  ASSERT_TRUE(WaitForBrowse("ZAPATA, ALONSO")) << s_->Dump();
  s_->SendKeys("<F7>");
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("A<Enter>");
  ASSERT_TRUE(WaitForScreen("Workarea not indexed")) << s_->Dump();
  s_->SendKeys("d");
  ASSERT_TRUE(s_->WaitUntil([&] { return !ScreenHas("Workarea not indexed"); })) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(CountOf(Read("trace.log"), "Corruption detected"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShellDamagedIndex,
    ::testing::Values(DamageCase{"OneByteShort", DamageCase::kOneByteShort},
                      DamageCase{"RootOutsideTheFile", DamageCase::kRootOutsideTheFile},
                      DamageCase{"RootPageThatCannotBeRead",
                                 DamageCase::kRootPageThatCannotBeRead}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(ShellHostileFiles, IndexCutShortWhileBrowsingIsReportedAtTheNextMove) {
  WriteTable(ManyPlayers());
  Start();
  ASSERT_TRUE(WaitForBrowse("JUGADOR 000001")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  fs::resize_file(Path("FIDEEN03.ntx"), 4 * 1024);
  s_->SendKeys("<C-PgDn>");
  ASSERT_TRUE(WaitForScreen("DBFNTX/1012  Corruption")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas(" Quit    Retry    Default ")) << s_->Dump();
  QuitAndExpectLogged("Corruption detected");
}

TEST_F(ShellHostileFiles, DefaultAtADamagedPageLeavesTheBrowseWhereItWas) {
  WriteTable(ManyPlayers());
  Start();
  ASSERT_TRUE(WaitForBrowse("JUGADOR 000001")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  const std::string before = s_->Dump();
  fs::resize_file(Path("FIDEEN03.ntx"), 4 * 1024);
  s_->SendKeys("<C-PgDn>");
  ASSERT_TRUE(WaitForScreen("DBFNTX/1012  Corruption")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("d");
  ASSERT_TRUE(s_->WaitUntil([&] { return !ScreenHas("Corruption"); })) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  // The move is given up: the same players, and the program goes on.
  EXPECT_EQ(s_->Dump(), before);
  EXPECT_TRUE(s_->running());
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 1);
}

// ---- An index that does not fit on its file system ---------------------------

TEST_F(ShellHostileFiles, IndexThatDoesNotFitSaysSoAndLeavesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string mnt = Path("small");
  fs::create_directory(mnt);
  // The table (about 5 MB) fits; its index (about 5.5 MB) does not.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=7m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};
  std::vector<tools::DbfRecord> records;
  for (const std::string& n : ManyPlayers()) records.push_back({{n, "ESP", "2150"}});
  ASSERT_TRUE(tools::WriteDbf(mnt + "/FIDEEN03.dbf",
                              {{"JUG", 'C', 25, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}},
                              records));
  testsupport::PtySession::Options options;
  options.dir = mnt;
  s_ = testsupport::PtySession::Start(options);
  ASSERT_NE(s_, nullptr);
  if (testsupport::TestingWindowsBuild()) {
    // The system message box stands in for the box on the screen; without a
    // display Wine shows none, and the program ends at once.
    testsupport::NoteWineLimit("the system message box: Wine without a display shows none");
    EXPECT_EQ(s_->WaitExit(30000), 1);
  } else {
    ASSERT_TRUE(WaitForScreen("Cannot write index file: disk full", 30000)) << s_->Dump();
    ASSERT_TRUE(s_->WaitIdle());
    EXPECT_TRUE(ScreenHas("Unrecoverable error 9000:")) << s_->Dump();
    s_->SendKeys("<Enter>");
    EXPECT_EQ(s_->WaitExit(), 1);
  }
  EXPECT_NE(
      s_->stderr_text().find("Unrecoverable error 9000: Cannot write index file: disk full\n"),
      std::string::npos)
      << s_->stderr_text();
  // Neither the index nor a part of it is left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(mnt)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FIDEEN03.dbf", "error.log", "trace.log"}));
}

// ---- A build killed where the file system has no unnamed files ---------------

TEST_F(ShellHostileFiles, NextBuildRemovesWhatAKilledBuildLeftAndNothingElse) {
  if (testsupport::TestingWindowsBuild()) {
    GTEST_SKIP() << "the hidden-name fallback is the POSIX side's; on Windows a build's files are "
                    "delete-on-close";
  }
  WriteTable(ManyPlayers());
  // Names like those of a build's hidden files, but of another index, or
  // not of the shape a build makes.
  std::ofstream(Path(".OTHER.ntx.abcdef")) << "x";
  std::ofstream(Path(".FIDEEN03.ntx.notes")) << "x";
  testsupport::PtySession::Options options;
  options.env = {std::string("LD_PRELOAD=") + NO_UNNAMED_FILES_PRELOAD,
                 "TABRIN_TEST_KILL_AT_HIDDEN_FILE=1"};
  Start(options);
  // Killed as soon as its index has taken a hidden name.
  EXPECT_EQ(s_->WaitExit(30000), 128 + SIGKILL);
  const std::vector<std::string> left = NamesStartingWith(dir_.path(), ".FIDEEN03.ntx.");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_FALSE(Exists("FIDEEN03.ntx"));

  options.env = {std::string("LD_PRELOAD=") + NO_UNNAMED_FILES_PRELOAD};
  Start(options);
  ASSERT_TRUE(WaitForBrowse("JUGADOR 000001")) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_TRUE(Exists("FIDEEN03.ntx"));
  EXPECT_EQ(NamesStartingWith(dir_.path(), ".FIDEEN03.ntx."),
            std::vector<std::string>{".FIDEEN03.ntx.notes"});
  EXPECT_TRUE(Exists(".OTHER.ntx.abcdef"));
}

// ---- A table and an index the user may only read -----------------------------

class ShellReadOnlyFiles : public ShellHostileFiles {
 protected:
  // Root ignores file permissions: the program then runs as nobody.
  void SetUp() override {
    if (testsupport::TestingWindowsBuild()) {
      GTEST_SKIP() << "Wine will not run as another user in a prefix that user does not own";
    }
    // A checkout under a private folder (mktemp -d makes it 0700) keeps that
    // user from the program, which is not what these tests are about.
    const std::string& binary = testsupport::ProgramToTest().binary;
    if (geteuid() == 0 && !NobodyCanRun(binary)) {
      GTEST_SKIP() << "the user nobody cannot run " << binary
                   << " (a folder on its path is private)";
    }
  }
  void StartAsUser() {
    testsupport::PtySession::Options options;
    if (geteuid() == 0) {
      options.uid = kNobody;
      options.gid = kNobody;
    }
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
    Start(options);
  }
  // Whether that user may run the program under test: asked of the system
  // in a child that becomes the user.
  static bool NobodyCanRun(const std::string& binary) {
    const pid_t pid = fork();
    if (pid == 0) {
      const bool ok =
          setgid(kNobody) == 0 && setuid(kNobody) == 0 && access(binary.c_str(), X_OK) == 0;
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
  static constexpr int kNobody = 65534;
  void TearDown() override { chmod(dir_.path().c_str(), 0755); }
};

TEST_F(ShellReadOnlyFiles, TableAndIndexThatMayOnlyBeReadAreBrowsedByName) {
  WriteTable(SmallList());
  BuildIndexOnce("ALONSO, ZENON");
  fs::remove(Path("trace.log"));
  ASSERT_EQ(chmod(Path("FIDEEN03.dbf").c_str(), 0444), 0);
  ASSERT_EQ(chmod(Path("FIDEEN03.ntx").c_str(), 0444), 0);
  const std::string table = Read("FIDEEN03.dbf");
  const std::string index = Read("FIDEEN03.ntx");
  StartAsUser();
  ASSERT_TRUE(WaitForBrowse("ALONSO, ZENON")) << s_->Dump();
  s_->SendKeys("<F7>");
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("MOR<Enter>");
  ASSERT_TRUE(s_->WaitUntil([&] { return ScreenHas("MORENO, LUIS"); })) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(Read("FIDEEN03.dbf"), table);
  EXPECT_EQ(Read("FIDEEN03.ntx"), index);
}

TEST_F(ShellReadOnlyFiles, TableThatMayOnlyBeReadWithoutRoomForAnIndexIsBrowsedInRecordOrder) {
  WriteTable(SmallList());
  ASSERT_EQ(chmod(Path("FIDEEN03.dbf").c_str(), 0444), 0);
  StartAsUser();
  ASSERT_TRUE(WaitForBrowse("ZAPATA, ALONSO")) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_FALSE(Exists("FIDEEN03.ntx"));
}

TEST_F(ShellReadOnlyFiles, TableThatCannotBeReadAtAllKeepsItsReport) {
  WriteTable(SmallList());
  ASSERT_EQ(chmod(Path("FIDEEN03.dbf").c_str(), 0000), 0);
  StartAsUser();
  ASSERT_TRUE(WaitForScreen("DBCMD/2001  Workarea not in")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("q");
  EXPECT_EQ(s_->WaitExit(), 1);
}

}  // namespace
}  // namespace tabrin::app
