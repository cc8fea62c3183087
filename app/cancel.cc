#include "app/cancel.h"

#include <cstdio>

namespace tabrin::app {

std::string CancelLines(const std::vector<screen::RoutineInfo>& chain) {
  std::string lines = "\n";
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i == 0) lines += "Cancelled at: ";
    lines += chain[i].name + " (" + std::to_string(chain[i].line) + ")\n";
  }
  if (chain.empty()) lines += "Cancelled at: \n";
  return lines;
}

void CancelProgram(AppContext& app) {
  const std::string lines = CancelLines(app.console.chain().Innermost());
  // The terminal gets its modes back first, so that the lines start at
  // column 0 where the terminal's cursor stood.
  app.console.Stop();
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
  if (app.area != nullptr) app.area->CloseAll();
  app.Exit(app.exit_status);
}

}  // namespace tabrin::app
