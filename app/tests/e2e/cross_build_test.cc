// The Unix build and the Windows build side by side, on the same table in
// the same 25x80 terminal: the same cells and colours, and the same name
// index, which either build reuses when the other has written it. Runs in
// the end-to-end pass against the Windows build (under Wine); the native
// pass has only one build and skips it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/e2e/shell_e2e_fixture.h"
#include "testsupport/e2e_pty_session.h"

namespace tabrin::app {
namespace {

using testsupport::PtySession;

// Every cell of the screen (its character and colours) and the cursor.
struct Cells {
  std::vector<std::string> text;
  std::vector<std::vector<int>> attr;
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;
};

Cells Take(const PtySession& s) {
  Cells c;
  for (int r = 0; r < 25; ++r) {
    c.text.push_back(s.RowText(r));
    std::vector<int> row;
    for (int col = 0; col < 80; ++col) row.push_back(s.CellAttr(r, col));
    c.attr.push_back(row);
  }
  c.cursor_row = s.cursor_row();
  c.cursor_col = s.cursor_col();
  c.cursor_visible = s.cursor_visible();
  return c;
}

// Each differing cell, "row,col: unix 'x' 0x13 / windows 'y' 0x03".
std::string Differences(const Cells& unix_cells, const Cells& windows_cells) {
  std::string out;
  int listed = 0;
  for (int r = 0; r < 25; ++r) {
    const std::string& a = unix_cells.text[r];
    const std::string& b = windows_cells.text[r];
    if (a != b)
      out += "row " + std::to_string(r) + "\n  unix:    " + a + "\n  windows: " + b + "\n";
    for (int col = 0; col < 80 && listed < 20; ++col) {
      if (unix_cells.attr[r][col] != windows_cells.attr[r][col]) {
        char line[80];
        std::snprintf(line, sizeof line, "%d,%d: unix 0x%02X, windows 0x%02X\n", r, col,
                      unix_cells.attr[r][col], windows_cells.attr[r][col]);
        out += line;
        ++listed;
      }
    }
  }
  if (unix_cells.cursor_visible != windows_cells.cursor_visible ||
      (unix_cells.cursor_visible && (unix_cells.cursor_row != windows_cells.cursor_row ||
                                     unix_cells.cursor_col != windows_cells.cursor_col))) {
    out += "cursor: unix (" + std::to_string(unix_cells.cursor_row) + "," +
           std::to_string(unix_cells.cursor_col) + ") " +
           (unix_cells.cursor_visible ? "shown" : "hidden") + ", windows (" +
           std::to_string(windows_cells.cursor_row) + "," +
           std::to_string(windows_cells.cursor_col) + ") " +
           (windows_cells.cursor_visible ? "shown" : "hidden") + "\n";
  }
  return out;
}

class CrossBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::TestingWindowsBuild())
      GTEST_SKIP() << "needs the Windows build beside this one";
  }

  // A sample list of `players`, the same for both builds.
  static void WriteSample(const std::string& dir, int players) {
    const std::string command = std::string(TABRIN_SAMPLE_BINARY) + " '" + dir + "/FIDEEN03.dbf' " +
                                std::to_string(players) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  static std::unique_ptr<PtySession> Run(const std::string& dir, bool windows) {
    PtySession::Options options;
    options.dir = dir;
    if (!windows) options.binary = TABRIN_BINARY;
    return PtySession::Start(options);
  }

  static bool WaitForBrowse(PtySession& s) {
    return s.WaitUntil([&] { return s.Text(3, 2, 3) == "JUG" && s.Text(5, 2, 1) != " "; }, 30000) &&
           s.WaitIdle(300);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempDir unix_dir_;
  testsupport::TempDir windows_dir_;
};

TEST_F(CrossBuild, FirstScreenTextQuestionAndMissingTableAlertAreTheSameCellForCell) {
  WriteSample(unix_dir_.path(), 3000);
  WriteSample(windows_dir_.path(), 3000);
  auto unix_run = Run(unix_dir_.path(), false);
  auto windows_run = Run(windows_dir_.path(), true);
  ASSERT_NE(unix_run, nullptr);
  ASSERT_NE(windows_run, nullptr);

  // The first browse screen, after each built its own index.
  ASSERT_TRUE(WaitForBrowse(*unix_run)) << unix_run->Dump();
  ASSERT_TRUE(WaitForBrowse(*windows_run)) << windows_run->Dump();
  const std::string first = Differences(Take(*unix_run), Take(*windows_run));
  EXPECT_EQ(first, "") << "first browse screen\n" << windows_run->Dump();

  // An F8 question: the text box, the match and "¿ESTE?".
  for (PtySession* s : {unix_run.get(), windows_run.get()}) {
    s->SendKeys("<F8>");
    ASSERT_TRUE(s->WaitForText(13, 6, "BUSCAR")) << s->Dump();
    s->SendKeys("ez<Enter>");
    ASSERT_TRUE(s->WaitForText(20, 54, "\u00BFESTE?")) << s->Dump();
    ASSERT_TRUE(s->WaitIdle(300));
  }
  const std::string question = Differences(Take(*unix_run), Take(*windows_run));
  EXPECT_EQ(question, "") << "F8 question\n" << windows_run->Dump();
  EXPECT_TRUE(windows_run->cursor_visible());
  testsupport::NoteWineLimit(
      "the normal cursor's size (12 % of the cell): Wine's console shows no cursor sizes");
  for (PtySession* s : {unix_run.get(), windows_run.get()}) {
    s->SendKeys("s");
    ASSERT_TRUE(s->WaitIdle(300));
    s->SendKeys("<Esc>");
    EXPECT_EQ(s->WaitExit(), 0);
  }

  // Both builds wrote the same index, byte for byte.
  const std::string unix_index = Read(unix_dir_.file("FIDEEN03.ntx"));
  EXPECT_FALSE(unix_index.empty());
  EXPECT_TRUE(unix_index == Read(windows_dir_.file("FIDEEN03.ntx")))
      << "the two builds wrote different indexes";

  // The missing-table alert over the title screen.
  testsupport::TempDir unix_empty;
  testsupport::TempDir windows_empty;
  unix_run = Run(unix_empty.path(), false);
  windows_run = Run(windows_empty.path(), true);
  for (PtySession* s : {unix_run.get(), windows_run.get()}) {
    ASSERT_TRUE(s->WaitForText(14, 28, "Quit")) << s->Dump();
    ASSERT_TRUE(s->WaitIdle(300));
  }
  const std::string alert = Differences(Take(*unix_run), Take(*windows_run));
  EXPECT_EQ(alert, "") << "missing-table alert\n" << windows_run->Dump();
  for (PtySession* s : {unix_run.get(), windows_run.get()}) {
    s->SendKeys("q");
    EXPECT_EQ(s->WaitExit(), 1);
  }
}

// An index written by one build is reused unchanged by the other: no
// notice, the same bytes and the same modification time afterwards.
TEST_F(CrossBuild, AnIndexBuiltByEitherBuildIsReusedUnchangedByTheOther) {
  for (const bool windows_builds : {false, true}) {
    SCOPED_TRACE(windows_builds ? "built by the Windows build" : "built by the Unix build");
    testsupport::TempDir dir;
    WriteSample(dir.path(), 2000);
    auto builder = Run(dir.path(), windows_builds);
    ASSERT_NE(builder, nullptr);
    ASSERT_TRUE(WaitForBrowse(*builder)) << builder->Dump();
    const Cells built = Take(*builder);
    builder->SendKeys("<Esc>");
    ASSERT_EQ(builder->WaitExit(), 0);
    const std::string index = dir.file("FIDEEN03.ntx");
    const std::string bytes = Read(index);
    ASSERT_FALSE(bytes.empty());
    struct stat before {};
    ASSERT_EQ(stat(index.c_str(), &before), 0);

    auto user = Run(dir.path(), !windows_builds);
    ASSERT_NE(user, nullptr);
    bool notice = false;
    ASSERT_TRUE(user->WaitUntil(
        [&] {
          notice = notice || user->Text(12, 30, 19) == "Espere un momento..";
          return user->Text(3, 2, 3) == "JUG" && user->Text(5, 2, 1) != " ";
        },
        30000))
        << user->Dump();
    ASSERT_TRUE(user->WaitIdle(300));
    EXPECT_FALSE(notice) << "the index was built again";
    EXPECT_EQ(Differences(built, Take(*user)), "");
    user->SendKeys("<Esc>");
    EXPECT_EQ(user->WaitExit(), 0);

    struct stat after {};
    ASSERT_EQ(stat(index.c_str(), &after), 0);
    EXPECT_TRUE(Read(index) == bytes) << "the index changed";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

}  // namespace
}  // namespace tabrin::app
