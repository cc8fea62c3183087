#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "screen/standard_error.h"

namespace tabrin::screen {
namespace {

// Runs `body` in a child whose standard error is a pipe nobody reads any
// more, with SIGPIPE at its default (which ends a process), and returns how
// the child ended: its exit status, or 128 + the signal that ended it.
template <typename Body>
int EndOfChildWritingIntoAClosedPipe(Body body) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    body();
    _exit(7);
  }
  close(fds[0]);
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StandardErrorTest, LinesIntoAClosedPipeAreLostWithoutEndingTheProgram) {
  EXPECT_EQ(EndOfChildWritingIntoAClosedPipe([] {
              WriteStandardError("\nUnrecoverable error 9000: Cannot create temp file\n");
              WriteStandardError(std::string(100000, 'x'));
            }),
            7);
}

TEST(StandardErrorTest, ABrokenPipeFromOutsideStillReachesItsHandler) {
  // A SIGPIPE already pending when the write starts is not the write's own:
  // it is left for the program's handler (here the default, which ends it).
  EXPECT_EQ(EndOfChildWritingIntoAClosedPipe([] {
              sigset_t pipe_only;
              sigemptyset(&pipe_only);
              sigaddset(&pipe_only, SIGPIPE);
              sigprocmask(SIG_BLOCK, &pipe_only, nullptr);
              raise(SIGPIPE);
              WriteStandardError("lines");
              sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
            }),
            128 + SIGPIPE);
}

TEST(StandardErrorTest, LinesReachAnOpenPipeWhole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  WriteStandardError("Cancelled at: TABRINL (12)\n");
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(fds[1]);
  char buffer[64] = {};
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
            "Cancelled at: TABRINL (12)\n");
}

}  // namespace
}  // namespace tabrin::screen
