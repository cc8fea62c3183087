// tabrin-import as a user runs it: the real list of January 2003 imported,
// then the real tabrin started on it in a pseudo-terminal; --replace, a
// table that tabrin holds, and a kill in the middle of an import.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/e2e_pty_session.h"

namespace tabrin::import {
namespace {

namespace fs = std::filesystem;
using testsupport::PtySession;
using testsupport::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tabrin-import with `args`, standard output and error captured (no
// terminal: no progress line).
Ran Import(const std::vector<std::string>& args) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<std::string> argv_store = {TABRIN_IMPORT_BINARY};
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Ran ran;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&ran.out, &ran.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

// The data rows of the browse: screen rows 5-22.
int RowHolding(const PtySession& s, const std::string& text) {
  for (int row = 5; row <= 22; ++row) {
    if (s.RowText(row).find(text) != std::string::npos) return row;
  }
  return -1;
}

class ImportE2eTest : public ::testing::Test {
 protected:
  std::string Table() const { return dir_.file("FIDEEN03.dbf"); }
  std::string Index() const { return dir_.file("FIDEEN03.ntx"); }

  void ImportJan03() {
    const Ran ran = Import({JAN03_LIST, dir_.path()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out.rfind("tabrin-import: 45,016 players written to " + Table() + " from ", 0),
              0u)
        << ran.out;
    EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
  }

  std::unique_ptr<PtySession> StartTabrin(const std::string& dir) {
    auto s = PtySession::Start({.dir = dir});
    if (s == nullptr) return s;
    EXPECT_TRUE(s->WaitForText(24, 1, "F7", 30000)) << s->Dump();
    EXPECT_TRUE(s->WaitIdle(300, 30000));
    return s;
  }

  TempDir dir_;
};

TEST_F(ImportE2eTest, RealListShowsAtOnceAndBothSearchesFindTheirPlayers) {
  ImportJan03();
  struct stat before;
  ASSERT_EQ(stat(Index().c_str(), &before), 0);
  const std::string index = ReadAll(Index());

  auto s = StartTabrin(dir_.path());
  ASSERT_NE(s, nullptr);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(s->RowText(row).find("Espere un momento"), std::string::npos) << s->Dump();
  }

  s->SendKeys("<F7>");
  ASSERT_TRUE(s->WaitForText(13, 15, "COMIENZO")) << s->Dump();
  s->SendKeys("KASPAROV<Enter>");
  ASSERT_TRUE(s->WaitUntil([&] { return RowHolding(*s, "Kasparov, Garry") > 0; })) << s->Dump();
  ASSERT_TRUE(s->WaitIdle());
  const int row = RowHolding(*s, "Kasparov, Garry");
  const int col = static_cast<int>(s->RowText(row).find("Kasparov"));
  EXPECT_EQ(s->CellAttr(row, col), 0x70) << s->Dump();
  EXPECT_NE(s->RowText(row).find("2847"), std::string::npos) << s->Dump();

  // The ø typed as a character: the table declares code page 850, where it
  // is 0x9B, the byte the list has.
  s->SendKeys("<F8>");
  ASSERT_TRUE(s->WaitForText(13, 6, "BUSCAR")) << s->Dump();
  s->SendKeys("sk\u00F8ien<Enter>");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->Text(20, 19, 14) == "Sk\u00F8ien, H\u00E5vard" && s->Text(20, 54, 6) == "\u00BFESTE?";
  })) << s->Dump();
  s->SendKeys("s");
  ASSERT_TRUE(s->WaitUntil([&] { return RowHolding(*s, "Sk\u00F8ien, H\u00E5vard") > 0; }))
      << s->Dump();
  s->SendKeys("<Esc>");
  EXPECT_EQ(s->WaitExit(), 0);

  // The index was used as it was: never rebuilt.
  struct stat after;
  ASSERT_EQ(stat(Index().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(ReadAll(Index()) == index);
}

TEST_F(ImportE2eTest, IndexIsTheBytesTabrinBuildsItself) {
  ImportJan03();
  TempDir own;
  fs::copy_file(Table(), own.file("FIDEEN03.dbf"));
  auto s = StartTabrin(own.path());
  ASSERT_NE(s, nullptr);
  s->SendKeys("<Esc>");
  ASSERT_EQ(s->WaitExit(), 0);
  const std::string imported = ReadAll(Index());
  const std::string built = ReadAll(own.file("FIDEEN03.ntx"));
  EXPECT_GT(imported.size(), 1024u);
  EXPECT_EQ(imported.size(), built.size());
  EXPECT_TRUE(imported == built) << "the imported index differs from the one tabrin builds";
}

// The first `players` player lines of the January 2003 list, with its two
// header lines.
std::string Jan03Slice(size_t players) {
  std::istringstream in(ReadAll(JAN03_LIST));
  std::string out;
  std::string line;
  for (size_t n = 0; n < players + 2 && std::getline(in, line); ++n) out += line + "\n";
  return out;
}

TEST_F(ImportE2eTest, ReplaceOnlyWhenAskedAndNeverUnderTabrin) {
  ImportJan03();
  const std::string table = ReadAll(Table());
  const std::string index = ReadAll(Index());
  const std::string slice = dir_.file("slice.txt");
  std::ofstream(slice, std::ios::binary) << Jan03Slice(300);

  Ran ran = Import({slice, dir_.path()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "tabrin-import: " + Table() + ": already exists; --replace replaces it\n");
  EXPECT_EQ(ran.out, "");
  EXPECT_TRUE(ReadAll(Table()) == table);

  if (testsupport::TestingWindowsBuild()) {
    // Wine keeps a Windows program's exclusive use in its own server, out
    // of sight of a native program's lock.
    testsupport::NoteWineLimit("the table held by tabrin.exe is not seen by a native import");
  } else {
    auto s = StartTabrin(dir_.path());
    ASSERT_NE(s, nullptr);
    ran = Import({"--replace", slice, dir_.path()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "tabrin-import: " + Table() +
                           ": in use by another program (tabrin?): not replaced\n");
    s->SendKeys("<Esc>");
    EXPECT_EQ(s->WaitExit(), 0);
    EXPECT_TRUE(ReadAll(Table()) == table);
    EXPECT_TRUE(ReadAll(Index()) == index);
  }

  ran = Import({"--replace", slice, dir_.path()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.rfind("tabrin-import: 300 players written to ", 0), 0u) << ran.out;
  std::vector<std::string> files = Files(dir_.path());
  std::erase(files, "trace.log");  // tabrin's own
  EXPECT_EQ(files, (std::vector<std::string>{"FIDEEN03.dbf", "FIDEEN03.ntx", "slice.txt"}));
  EXPECT_LT(ReadAll(Index()).size(), index.size());
}

TEST_F(ImportE2eTest, BadListWritesNothing) {
  const std::string notes = dir_.file("notes.txt");
  std::ofstream(notes) << "Dear all,\nthe tournament starts at ten.\n";
  const Ran ran = Import({notes, dir_.path()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err.rfind("tabrin-import: " + notes + ": line ", 0), 0u) << ran.err;
  EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  EXPECT_EQ(Files(dir_.path()), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(Import({}).status, 2);
}

// The import reads its list from a pipe that the test feeds, so that it is
// surely in the middle of its work when it is killed: the test writes
// until the progress line shows and then stops writing, leaving the import
// waiting for more. A file system without unnamed files makes the new table
// take a hidden name, which the kill leaves behind for the next run.
TEST_F(ImportE2eTest, KillDuringAnImportLeavesTheOldTableAndIndex) {
  ImportJan03();
  const std::string table = ReadAll(Table());
  const std::string index = ReadAll(Index());
  TempDir feed;
  const std::string fifo = feed.file("list.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  PtySession::Options options;
  options.binary = TABRIN_IMPORT_BINARY;
  options.args = {"--replace", fifo, dir_.path()};
  options.separate_stderr = false;  // the progress line on the terminal
  options.env = {std::string("LD_PRELOAD=") + NO_UNNAMED_FILES_PRELOAD};
  auto s = PtySession::Start(options);
  ASSERT_NE(s, nullptr);
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string all = ReadAll(JAN03_LIST);
  const std::string head = all.substr(0, all.find('\n', all.find('\n') + 1) + 1);
  const std::string body = all.substr(head.size());
  ASSERT_EQ(write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  bool shown = false;
  for (int round = 0; round < 10000 && !shown; ++round) {
    const size_t chunk = 64 * 1024;
    const size_t at = (static_cast<size_t>(round) * chunk) % (body.size() - chunk);
    const size_t start = body.rfind('\n', at) + 1;
    const size_t end = body.rfind('\n', start + chunk) + 1;
    if (write(writer, body.data() + start, end - start) < 0) break;
    shown = s->WaitUntil([&] { return s->RowText(0).find(" players") != std::string::npos; }, 20);
  }
  ASSERT_TRUE(shown) << s->Dump();
  s->Signal(SIGKILL);
  EXPECT_EQ(s->WaitExit(), 128 + SIGKILL);
  close(writer);

  EXPECT_TRUE(ReadAll(Table()) == table);
  EXPECT_TRUE(ReadAll(Index()) == index);
  const std::vector<std::string> left = Files(dir_.path());
  EXPECT_GT(left.size(), 2u) << "the kill left no hidden table behind: nothing for the next run";

  const std::string slice = feed.file("slice.txt");
  std::ofstream(slice, std::ios::binary) << Jan03Slice(100);
  const Ran ran = Import({"--replace", slice, dir_.path()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(Files(dir_.path()), (std::vector<std::string>{"FIDEEN03.dbf", "FIDEEN03.ntx"}));
}

}  // namespace
}  // namespace tabrin::import
