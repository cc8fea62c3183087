#include "app/unrecoverable.h"

#include <cstdio>

#include "app/alert.h"
#include "app/error_log.h"
#include "app/system_message_box.h"
#include "screen/call_chain_lines.h"
#include "screen/key_codes.h"
#include "screen/standard_error.h"

namespace tabrin::app {
std::string UnrecoverableCaption(unsigned long number) {
  return "Unrecoverable error " + std::to_string(number) + ": ";
}

std::string UnrecoverableLines(unsigned long number, std::string_view text,
                               const std::vector<screen::RoutineInfo>& chain) {
  std::string lines = "\n" + UnrecoverableCaption(number) + std::string(text) + "\n";
  for (const screen::RoutineInfo& r : chain) {
    lines += screen::CalledFromLine(r) + "\n";
  }
  return lines;
}

void UnrecoverableBox(screen::Console& console, std::string_view caption, std::string_view text) {
  // The alert's geometry and colours serve here too; only the answer
  // differs: the one button is pressed by a click as well.
  std::string body(caption);
  if (!text.empty()) body += ";" + std::string(text);
  const AlertLayout layout = LayOutAlert(body, {"OK"}, console.last_row(), console.last_col());
  const int groups = console.EndAllGroups();
  console.SetCursorShape(0);
  console.DrawBoxFrame(layout.top, layout.left, layout.bottom(), layout.right(),
                       "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ", kAlertColor);
  for (size_t k = 0; k < layout.lines.size(); ++k) {
    console.WriteAt(layout.line_row(static_cast<int>(k)), layout.line_cols[k], layout.lines[k],
                    kAlertColor);
  }
  console.WriteAt(layout.choice_row(), layout.choice_cols[0], " OK ", kAlertCurrentColor);
  for (;;) {
    const int k = console.ReadKey(screen::Wait::Forever(), /*mouse=*/true);
    if (k == screen::key::kEnter || k == screen::key::kSpace) break;
    if (k == screen::key::kMouseLeftDown &&
        layout.ChoiceAt(console.mouse_row(), console.mouse_col()) == 1) {
      break;
    }
  }
  console.ReopenGroups(groups);
}

void EndUnrecoverable(AppContext& app, unsigned long number, std::string_view text) {
  // A cancellation while the box waits must not end the run with status 0.
  app.exit_status = 1;
  if (!text.empty()) WriteFileBytes(app.env, app.LogPath(kErrorLogName), text);
  const std::string lines = UnrecoverableLines(number, text, app.console.chain().Innermost());
  if (HasSystemMessageBox()) {
    // The console takes the lines where its cursor stands; the box comes
    // after them.
    screen::WriteStandardError(lines);
    ShowSystemMessageBox(UnrecoverableCaption(number), text);
    app.Exit(1);
  }
  // On a terminal in raw mode the lines would not start at column 0 and
  // would be drawn over by the box: there they follow the box, once the
  // terminal has its modes back.
  const bool stderr_is_tty = screen::StandardErrorIsTerminal();
  if (!stderr_is_tty) screen::WriteStandardError(lines);
  UnrecoverableBox(app.console, UnrecoverableCaption(number), text);
  app.console.Stop();
  if (stderr_is_tty) screen::WriteStandardError(lines);
  app.Exit(1);
}

}  // namespace tabrin::app
