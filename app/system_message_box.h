// The system's own message box for an unrecoverable failure. Windows has
// one (system_message_box_win32.cc); Unix has none (system_message_box_posix.cc),
// and the program draws an equivalent box on the terminal instead
// (UnrecoverableBox).
#ifndef TABRIN_APP_SYSTEM_MESSAGE_BOX_H_
#define TABRIN_APP_SYSTEM_MESSAGE_BOX_H_

#include <string_view>

namespace tabrin::app {

// Whether the platform has a system message box.
bool HasSystemMessageBox();

// Shows `text` (code page 437 bytes) under `caption` with an error icon and
// an OK button, and returns when the user has closed it. Where no box can
// be shown (no interactive desktop: a service, or Wine without a display)
// returns at once: nobody would ever close it.
void ShowSystemMessageBox(std::string_view caption, std::string_view text);

}  // namespace tabrin::app

#endif  // TABRIN_APP_SYSTEM_MESSAGE_BOX_H_
