#include "app/trace_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/failure_message.h"

namespace tabrin::app {
namespace {

constexpr char kLineEnd[] = "\r\n";

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool StartTraceLog(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string TraceEntry(std::string_view handler, int handler_line,
                       const std::vector<screen::RoutineInfo>& callers, std::string_view message) {
  std::string entry = "[" + std::string(handler) + "] (" + RightAligned(handler_line, 5) +
                      ") Called from: " + kLineEnd;
  for (const screen::RoutineInfo& r : callers) {
    entry += std::string(30, ' ') + r.name + "(" + RightAligned(r.line, 5) + ")" + kLineEnd;
  }
  entry += ">>>" + std::string(message) + "<<<" + kLineEnd;
  entry += kLineEnd;
  return entry;
}

bool AppendTraceEntry(const std::string& path, std::string_view entry) {
  // No O_CREAT: a log removed while the program runs stays removed.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, entry);
  ::close(fd);
  return ok;
}

}  // namespace tabrin::app
