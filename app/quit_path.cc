/*
 * Carries out the user's Quit after a failure. QuitPath fixes the order: the failure's text goes
 * on the screen, the log is built from the saved screen and the live console and work area, and
 * only then are the screen cleared and the table closed. WriteFlowing tracks its own row and
 * column and moves the real cursor once, at the end.
 */
#include "app/quit_path.h"

#include <algorithm>
#include <ctime>

#include "data/date_format.h"
#include "data/env.h"
#include "screen/call_chain_lines.h"

namespace tabrin::app {
namespace {

void NewLine(screen::Console& console, int& row, int& col) {
  col = 0;
  if (row < console.last_row()) {
    ++row;
  } else {
    // On the last row `row` stays put and the contents move up by one instead, which frees that
    // row for the text to come.
    console.Clear(0, 0, console.last_row(), console.last_col(), 1);
  }
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  // Stays zeroed if localtime returns null, so the caller never reads unset fields.
  std::tm tm{};
  // std::localtime on every platform: only the main thread runs by the
  // quit (the index build's threads have ended), so no other caller could
  // overwrite its result meanwhile.
  if (const std::tm* local = std::localtime(&now)) tm = *local;
  return tm;
}

}  // namespace

void WriteFlowing(screen::Console& console, std::string_view text) {
  int row = std::clamp(console.cursor_row(), 0, console.last_row());
  int col = std::max(console.cursor_col(), 0);
  console.BeginGroup();
  while (!text.empty()) {
    if (text.front() == '\n') {
      NewLine(console, row, col);
      text.remove_prefix(1);
      continue;
    }
    // Wrapping waits for the next character. With last_col 79, 80 characters from column 0 leave
    // `col` at 80; a "\n" then moves down one row, where an earlier wrap would have left a blank
    // row.
    if (col > console.last_col()) NewLine(console, row, col);
    size_t run = std::min(text.find('\n'), text.size());
    // From column 70 with last_col 79 there is room for 10. The wrap above keeps the run at 1 or
    // more, so the loop always advances.
    run = std::min(run, static_cast<size_t>(console.last_col() - col + 1));
    console.WriteAt(row, col, text.substr(0, run));
    col += static_cast<int>(run);
    text.remove_prefix(run);
  }
  console.MoveCursor(row, col);
  console.EndGroup();
}

std::string QuitScreenText(const QuitInfo& info) {
  std::string text = "\n\n" + info.message;
  if (info.dos) text += " " + *info.dos;
  for (const screen::RoutineInfo& r : info.callers) {
    text += "\n" + screen::CalledFromLine(r);
  }
  return text;
}

ErrorLogData CollectErrorLog(const AppContext& app, const QuitInfo& info,
                             std::string_view saved_screen) {
  const screen::Console& console = app.console;
  ErrorLogData d;
  const std::tm now = LocalNow();
  d.date =
      data::FormatDate(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, app.settings.date_format);
  d.time = data::FormatTime(now.tm_hour, now.tm_min, now.tm_sec);
  d.free_memory_kb = app.env.FreePhysicalMemoryKb();
  // One work area, always the current one, whether a table is open in it
  // or not.
  d.current_area = 1;
  d.settings_lines = SettingsLines(
      app.settings, {console.CurrentColor(), console.cursor_shape(), console.insert_mode()});
  // Without an open table `areas` stays empty and the log has no block for it.
  if (app.area != nullptr && app.area->used()) {
    WorkAreaItems a;
    a.number = 1;
    a.alias = app.area->alias();
    a.recno = app.area->recno();
    a.index_order = app.area->index_order();
    a.key = app.area->index_key();
    d.areas.push_back(a);
  }
  d.report = info.report;
  d.trace = info.callers;
  d.screen_rows = ScreenRows(saved_screen, console.rows(), console.cols());
  d.last_col = console.last_col();
  return d;
}

void QuitPath(AppContext& app, const QuitInfo& info) {
  screen::Console& console = app.console;
  WriteFlowing(console, QuitScreenText(info));

  // Taken after WriteFlowing and before Clear, so the dump includes the failure's own lines.
  const std::string saved = console.SaveRect(0, 0, console.last_row(), console.last_col());
  // A log that cannot be written is simply not there; the way out goes on.
  WriteFileBytes(app.env, app.LogPath(kErrorLogName),
                 BuildErrorLog(CollectErrorLog(app, info, saved)));

  app.exit_status = 1;
  console.Clear();
  console.MoveCursor(0, 0);
  if (app.area != nullptr) app.area->CloseAll();
  app.Exit(app.exit_status);
}

}  // namespace tabrin::app
