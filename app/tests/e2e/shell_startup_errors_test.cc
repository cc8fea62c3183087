// Started where it cannot run: one line on the standard error stream, exit
// status 1, nothing drawn and no file touched.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

using ShellStartupErrors = ShellE2eTest;

struct PlainRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in `dir` with standard input from /dev/null and the
// output streams into pipes: no terminal anywhere.
PlainRun RunWithoutTerminal(const std::string& dir) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    testsupport::ExecProgramToTest();
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  PlainRun run;
  auto drain = [](int fd, std::string& into) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) into.append(buf, static_cast<size_t>(n));
    close(fd);
  };
  drain(out[0], run.out);
  drain(err[0], run.err);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

bool OneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST_F(ShellStartupErrors, NotATerminal) {
  WriteTable(SmallList());
  const PlainRun run = RunWithoutTerminal(dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(OneLine(run.err)) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(Exists("trace.log"));
  EXPECT_FALSE(Exists("FIDEEN03.ntx"));
}

TEST_F(ShellStartupErrors, DumbTerminalAndTooSmallTerminal) {
  WriteTable(SmallList());
  struct Case {
    const char* term;
    int rows, cols;
  };
  for (Case c : {Case{"dumb", 25, 80}, {"xterm-256color", 24, 80}, {"xterm-256color", 25, 79}}) {
    if (testsupport::TestingWindowsBuild() && std::string_view(c.term) == "dumb") {
      // The Windows build has a console, whatever TERM says of the terminal
      // that Wine's console runs on.
      testsupport::NoteWineLimit("TERM=dumb: only Wine's console reads TERM");
      continue;
    }
    Start({.rows = c.rows, .cols = c.cols, .term = c.term});
    EXPECT_EQ(s_->WaitExit(), 1) << c.term << " " << c.rows << "x" << c.cols;
    EXPECT_TRUE(OneLine(s_->stderr_text())) << s_->stderr_text();
    EXPECT_EQ(s_->bytes_written(), 0u);
    EXPECT_FALSE(Exists("trace.log"));
    EXPECT_FALSE(Exists("FIDEEN03.ntx"));
  }
}

}  // namespace
}  // namespace tabrin::app
