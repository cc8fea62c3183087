#include "app/cancel.h"

#include "screen/standard_error.h"

namespace tabrin::app {

void CancelProgram(AppContext& app) {
  const std::string lines = app.console.CancelLines();
  // The terminal gets its modes back first, so that the lines start at
  // column 0 where the terminal's cursor stood.
  app.console.Stop();
  screen::WriteStandardError(lines);
  if (app.area != nullptr) app.area->CloseAll();
  app.Exit(app.exit_status);
}

}  // namespace tabrin::app
