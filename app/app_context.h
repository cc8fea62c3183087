// What the application shell's routines share for one run: the console, the
// operating-system seam, the settings, the work area once it exists, the
// exit status and where the two log files live.
#ifndef TABRIN_APP_APP_CONTEXT_H_
#define TABRIN_APP_APP_CONTEXT_H_

#include <functional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "data/env.h"
#include "data/work_area.h"
#include "screen/console.h"

namespace tabrin::app {

inline constexpr char kTraceLogName[] = "trace.log";
inline constexpr char kErrorLogName[] = "error.log";

struct AppContext {
  AppContext(screen::Console& c, data::Env& e) : console(c), env(e) {}

  screen::Console& console;
  // Every file and system query of the run goes through it (the logs, the
  // work area's table and index).
  data::Env& env;
  Settings settings;
  // Set as soon as the work area is built; the quit and cancel paths close
  // its table, and the error log describes it.
  data::WorkArea* area = nullptr;
  // One byte, 0 at start; the quit path sets 1.
  int exit_status = 0;
  // Directory of trace.log and error.log; empty means the current one.
  std::string log_dir;
  // Tests only: called in place of ending the process. Must not return
  // (tests throw); if it does, the process ends anyway.
  std::function<void(int status)> exit_hook;

  std::string LogPath(std::string_view name) const {
    return log_dir.empty() ? std::string(name) : log_dir + "/" + std::string(name);
  }

  // Stops the console layer (the terminal gets its modes back) and ends the
  // process with `status`.
  [[noreturn]] void Exit(int status);
};

}  // namespace tabrin::app

#endif  // TABRIN_APP_APP_CONTEXT_H_
