// The program's settings: the values in force for the whole run, as the
// console layer, the table engine and the entry field honour them and as the
// error log shows them.
//
// A Settings object starts with the start-up values; F_INI then makes the
// program's five settings and puts them in force. Everything F_INI does not
// touch keeps its start-up value for the whole run.
//
// One source: the error log prints these values, and ApplySettings hands the
// same values to the parts whose behaviour they govern (the console's entry
// fields, the work area). Nothing sets those parts' settings otherwise.
#ifndef TABRIN_APP_SETTINGS_H_
#define TABRIN_APP_SETTINGS_H_

#include <string>
#include <string_view>
#include <vector>

#include "data/work_area.h"
#include "screen/console.h"

namespace tabrin::app {

struct Settings {
  std::string date_format = "mm/dd/yy";
  bool century = false;  // four-digit years; nothing turns it on
  bool escape = true;    // Esc ends a read of entry fields
  bool deleted = false;  // true: deleted records are hidden
  bool wrap = false;
  bool confirm = false;  // false: a full entry field ends the read by itself
};

// A setting given as a text is on when the text begins with "ON" in either
// case, and off otherwise.
bool IsOnText(std::string_view text);

// Puts `settings` in force: Esc and confirm for the console's entry fields;
// deleted records and the date format for the work area, when there is one.
// Wrap governs nothing in this program.
void ApplySettings(const Settings& settings, screen::Console& console, data::WorkArea* area);

// Makes the program's settings, in this order: date format ("dd-mm-yy", or
// "dd-mm-yyyy" when `century` is on), Esc handling "ON", deleted records
// "ON", wrap "ON", confirm "OFF"; then ApplySettings. Returns 0.
int F_INI(screen::Console& console, data::WorkArea* area, Settings& settings);

// What the error log needs besides `settings`: the console's state at the
// moment of the failure.
struct ConsoleSettings {
  std::string color;     // the current colour, canonical form
  int cursor_shape = 1;  // 0-4
  bool insert_mode = false;
};

// The 33 settings lines of the error log: the first column of settings top
// to bottom, then the second.
std::vector<std::string> SettingsLines(const Settings& settings, const ConsoleSettings& console);

}  // namespace tabrin::app

#endif  // TABRIN_APP_SETTINGS_H_
