/*
 * Formats trace log entries and hands them to the environment's file calls. StartTraceLog has to
 * run before the first AppendTraceEntry, since appending does not create the file.
 */
#include "app/trace_log.h"

#include "app/failure_message.h"
#include "data/env.h"

namespace tabrin::app {
namespace {

constexpr char kLineEnd[] = "\r\n";

}  // namespace

bool StartTraceLog(data::Env& env, const std::string& path) { return env.WriteNewFile(path, ""); }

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

bool AppendTraceEntry(data::Env& env, const std::string& path, std::string_view entry) {
  // Never created here: a log removed while the program runs stays removed.
  return env.AppendToFile(path, entry);
}

}  // namespace tabrin::app
