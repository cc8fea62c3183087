/*
 * Fills the program's settings, puts them in force and prints them. F_INI overwrites five fields
 * of the caller's Settings and passes the object to ApplySettings; SettingsLines prints from such
 * an object later. The console's own state reaches SettingsLines separately, as a ConsoleSettings,
 * because it can change during the run.
 */
#include "app/settings.h"

namespace tabrin::app {
namespace {

const char* OnOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

// The length test comes first so that text[1] is not read on a shorter text. "ON", "on" and "Once"
// count as on; "OFF" fails at its second letter, "O" and an empty text at the length.
bool IsOnText(std::string_view text) {
  if (text.size() < 2) return false;
  return (text[0] == 'O' || text[0] == 'o') && (text[1] == 'N' || text[1] == 'n');
}

void ApplySettings(const Settings& settings, screen::Console& console, data::WorkArea* area) {
  console.set_entry_escape(settings.escape);
  console.set_entry_confirm(settings.confirm);
  if (area != nullptr) {
    area->set_deleted_hidden(settings.deleted);
    area->set_date_format(settings.date_format);
  }
}

int F_INI(screen::Console& console, data::WorkArea* area, Settings& settings) {
  screen::RoutineFrame frame(console.chain(), "F_INI", __LINE__);
  // The format is derived from `century` here, so turning `century` on afterwards changes nothing
  // until F_INI runs again.
  settings.date_format = settings.century ? "dd-mm-yyyy" : "dd-mm-yy";
  settings.escape = IsOnText("ON");
  settings.deleted = IsOnText("ON");
  settings.wrap = IsOnText("ON");
  settings.confirm = IsOnText("OFF");
  // Must follow the assignments: called earlier, it would hand over start-up values such as
  // `deleted` = false.
  ApplySettings(settings, console, area);
  return 0;
}

std::vector<std::string> SettingsLines(const Settings& settings, const ConsoleSettings& console) {
  // Label and value stand side by side, as in the other "label :value"
  // lines of the log. Only the values below that come from a variable can
  // change; the rest are the fixed facts of this program.
  const std::string shape = std::to_string(console.cursor_shape);
  // The OnOff lines start from a std::string because two C strings cannot be joined with +.
  return {
      // First column.
      "Exact is :Off",
      "Fixed is :Off",
      "Decimals is at :2",
      "Date Format is :" + settings.date_format,
      "Epoch is :1900",
      "Path is :",
      "Default is :",
      "Exclusive is :On",
      "SoftSeek is :Off",
      "Unique is :Off",
      std::string("Deleted is :") + OnOff(settings.deleted),
      "Cancel is :On",
      "Debug is :True",
      "Color is :" + console.color,
      "Cursor is :" + shape,
      "Console is :On",
      "Alternate is :Off",
      "AltFile is :",
      // Second column.
      "Device is :SCREEN",
      "Printer is :False",
      "PrintFile is :PRN",
      "Margin is :0",
      "Bell is :Off",
      std::string("Confirm is :") + OnOff(settings.confirm),
      std::string("Escape is :") + OnOff(settings.escape),
      std::string("Insert is :") + OnOff(console.insert_mode),
      "Intensity is :On",
      "Scoreboard is :On",
      "Delimeters is :Off",
      "Delimchars em :::",
      std::string("Wrap is :") + OnOff(settings.wrap),
      "Message is :0",
      "MCenter is :Off",
  };
}

}  // namespace tabrin::app
