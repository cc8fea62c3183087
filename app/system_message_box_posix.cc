/*
 * Reports no system box and makes showing one do nothing.
 */
#include "app/system_message_box.h"

namespace tabrin::app {

bool HasSystemMessageBox() { return false; }

void ShowSystemMessageBox(std::string_view, std::string_view) {}

}  // namespace tabrin::app
