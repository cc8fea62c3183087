// The program-wide failure handler: every failure of the table engine ends up
// here. A file in use elsewhere is given up silently; everything else is
// logged to the trace log and shown in the alert until the user picks an
// answer: Retry and Default go back to the failed operation, Quit takes the
// quit path and never returns.
#ifndef TABRIN_APP_FAILURE_HANDLER_H_
#define TABRIN_APP_FAILURE_HANDLER_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "data/failure.h"

namespace tabrin::app {

// The handler's own routine name, as the trace log shows it.
inline constexpr char kHandlerRoutine[] = "FALLO";

class ProgramFailureHandler : public data::FailureHandler {
 public:
  // Eight handlings may be under way at once; the ninth nested one is an
  // unrecoverable failure.
  static constexpr int kMaxNesting = 8;

  explicit ProgramFailureHandler(AppContext& app) : app_(app) {}

  data::Answer Raise(const data::FailureReport& report) override;
  [[noreturn]] void Unrecoverable(unsigned long number, std::string_view text,
                                  std::string_view routine = {}) override;

  int depth() const { return depth_; }

 protected:
  // Shows the alert once; the choice (1-based) or 0 when it ended without
  // one. Tests replace it to drive the handler without keys.
  virtual int ShowAlert(std::string_view text, const std::vector<std::string>& choices);

 private:
  data::Answer Handle(const data::FailureReport& report);

  AppContext& app_;
  int depth_ = 0;
};

// The silent case: an open error on a file in use elsewhere (operating-system
// code 32), when the raiser can go on without it.
bool SettledSilently(const data::FailureReport& report);

}  // namespace tabrin::app

#endif  // TABRIN_APP_FAILURE_HANDLER_H_
