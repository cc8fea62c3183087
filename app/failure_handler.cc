#include "app/failure_handler.h"

#include <optional>

#include "app/alert.h"
#include "app/failure_message.h"
#include "app/quit_path.h"
#include "app/trace_log.h"
#include "app/unrecoverable.h"

namespace tabrin::app {
namespace {

constexpr int kOsFileInUse = 32;

class DepthScope {
 public:
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

bool SettledSilently(const data::FailureReport& report) {
  return report.generic_code == data::kCodeOpen && report.os_code == kOsFileInUse &&
         report.can_default;
}

data::Answer ProgramFailureHandler::Raise(const data::FailureReport& report) {
  if (depth_ >= kMaxNesting) {
    // The "Called from" lines start at the operation that failed, as they do
    // on the quit path.
    std::optional<screen::RoutineFrame> operation;
    if (!report.routine.empty()) operation.emplace(app_.console.chain(), report.routine, 0);
    Unrecoverable(kTooManyNestedHandlings, "Too many recursive error handler calls");
  }
  DepthScope scope(depth_);
  return Handle(report);
}

data::Answer ProgramFailureHandler::Handle(const data::FailureReport& report) {
  if (SettledSilently(report)) return data::Answer::kDefault;

  screen::CallChain& chain = app_.console.chain();
  // The engine names the operation it was running; a failure raised from
  // elsewhere is shown under the routine that was running.
  std::string routine = report.routine;
  int line = 0;
  if (routine.empty() && chain.depth() > 0) {
    const screen::RoutineInfo innermost = chain.Innermost().front();
    routine = innermost.name;
    line = innermost.line;
  }
  const std::string message = ComposeMessage(report, routine, line);
  const std::optional<std::string> dos = DosLine(report);
  const std::vector<std::string> choices = ChoicesFor(report);

  // While the handling runs, the failed operation stands on the chain as the
  // routine the handler was called from, so that a cancellation in the
  // alert names it too.
  std::optional<screen::RoutineFrame> operation;
  if (!report.routine.empty()) operation.emplace(chain, report.routine, 0);
  screen::RoutineFrame self(chain, kHandlerRoutine, __LINE__);
  std::vector<screen::RoutineInfo> callers = chain.Innermost();
  callers.erase(callers.begin());

  const int trace_line = __LINE__;
  self.at(trace_line);
  AppendTraceEntry(app_.env, app_.LogPath(kTraceLogName),
                   TraceEntry(kHandlerRoutine, trace_line, callers, message));

  const std::string text = dos ? message + ";" + *dos : message;
  int choice = 0;
  while (choice == 0) {
    self.at(__LINE__);
    choice = ShowAlert(text, choices);
  }
  if (choice < 0 || choice > static_cast<int>(choices.size())) {
    Unrecoverable(kAnswerNotAccepted, "Error handler answer not accepted");
  }
  const std::string& chosen = choices[choice - 1];
  if (chosen == kRetry) {
    if (!report.can_retry) Unrecoverable(kAnswerNotAccepted, "Error handler answer not accepted");
    return data::Answer::kRetry;
  }
  if (chosen == kDefault) {
    if (!report.can_default) {
      Unrecoverable(kAnswerNotAccepted, "Error handler answer not accepted");
    }
    return data::Answer::kDefault;
  }
  QuitPath(app_, QuitInfo{message, dos, callers, report});
}

void ProgramFailureHandler::Unrecoverable(unsigned long number, std::string_view text,
                                          std::string_view routine) {
  // The engine operation that gave up stands first in the "Called from"
  // lines, with line 0, as on the quit path.
  std::optional<screen::RoutineFrame> operation;
  if (!routine.empty()) operation.emplace(app_.console.chain(), std::string(routine), 0);
  EndUnrecoverable(app_, number, text);
}

int ProgramFailureHandler::ShowAlert(std::string_view text,
                                     const std::vector<std::string>& choices) {
  return Alert(app_.console, text, choices);
}

}  // namespace tabrin::app
