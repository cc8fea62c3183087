// tabrin: looks up chess players in the FIDEEN03 rating list in the current
// directory. Takes no arguments of its own.
#include <cstdio>
#include <memory>
#include <string>

#include "app/tabrinl.h"
#include "screen/system_terminal.h"

int main() {
  std::string error;
  std::unique_ptr<tabrin::screen::Terminal> terminal = tabrin::screen::OpenSystemTerminal(&error);
  if (terminal == nullptr) {
    // Nothing has been drawn and no file touched. The text names the
    // program itself.
    if (error.empty()) error = "tabrin cannot use this terminal";
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return tabrin::app::RunProgram(*terminal);
}
