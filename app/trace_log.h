// The trace log, "trace.log": emptied at every start, one entry appended for
// every failure that the handler shows in its alert. Lines end with CR LF;
// texts are written byte for byte.
#ifndef TABRIN_APP_TRACE_LOG_H_
#define TABRIN_APP_TRACE_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "data/env.h"
#include "screen/call_chain.h"

namespace tabrin::app {

// Creates the file, or empties it when it exists. False when it cannot.
bool StartTraceLog(data::Env& env, const std::string& path);

// One entry: "[HANDLER] (  line) Called from: ", a line per caller
// (outward from the failed operation) indented by 30 blanks, ">>>message<<<" and
// an empty line.
std::string TraceEntry(std::string_view handler, int handler_line,
                       const std::vector<screen::RoutineInfo>& callers, std::string_view message);

// Appends `entry` to the existing file; a file that has gone away is not
// created again (nothing is written). False when nothing was written.
bool AppendTraceEntry(data::Env& env, const std::string& path, std::string_view entry);

}  // namespace tabrin::app

#endif  // TABRIN_APP_TRACE_LOG_H_
