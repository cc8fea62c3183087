// Loaded into the program under test with LD_PRELOAD: a file system without
// unnamed files (O_TMPFILE is refused with EOPNOTSUPP, as by such a file
// system), so that the hidden-name fallback of pending and scratch files is
// the path taken. With TABRIN_TEST_KILL_AT_HIDDEN_FILE set, the program is
// killed (SIGKILL) right after it makes a hidden file for a name ending in
// ".ntx": a build killed half way, at a moment the test can count on.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool Refused(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || Refused(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int mkostemp(char* pattern, int flags) {
  static auto real = Next<int (*)(char*, int)>("mkostemp");
  const int fd = real(pattern, flags);
  if (fd >= 0 && std::getenv("TABRIN_TEST_KILL_AT_HIDDEN_FILE") != nullptr &&
      std::strstr(pattern, ".ntx.") != nullptr) {
    kill(getpid(), SIGKILL);
  }
  return fd;
}

}  // extern "C"
