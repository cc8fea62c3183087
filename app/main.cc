// tabrin: looks up chess players in the FIDEEN03 rating list in the current
// directory. Takes no arguments of its own; --help and --version answer
// before the terminal is opened or any file is touched.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/tabrinl.h"
#include "data/env.h"
#include "screen/standard_error.h"
#include "screen/system_terminal.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const tabrin::app::CommandLineAnswer answer = tabrin::app::ReadCommandLine(args);
  if (answer.action != tabrin::app::CommandLineAnswer::Action::kRun) {
    std::FILE* out =
        answer.action == tabrin::app::CommandLineAnswer::Action::kPrint ? stdout : stderr;
    std::fputs(answer.text.c_str(), out);
    return std::fflush(out) == 0 ? answer.status : 1;
  }

  std::string error;
  std::unique_ptr<tabrin::screen::Terminal> terminal = tabrin::screen::OpenSystemTerminal(&error);
  if (terminal == nullptr) {
    // Nothing has been drawn and no file touched. The text names the
    // program itself.
    if (error.empty()) error = "tabrin cannot use this terminal";
    tabrin::screen::WriteStandardError(error + "\n");
    return 1;
  }
  // The one choice of the operating-system seam: every file of the run is
  // reached through it.
  return tabrin::app::RunProgram(*terminal, tabrin::data::Env::Default());
}
