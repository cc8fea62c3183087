// What the command line asks of the program, decided before anything else
// happens: tabrin takes no arguments of its own, and answers only --help
// (-h) and --version (-V). Nothing here touches the terminal or a file, so
// the answer comes before the terminal is opened or a log is made.
#ifndef TABRIN_APP_COMMAND_LINE_H_
#define TABRIN_APP_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace tabrin::app {

struct CommandLineAnswer {
  enum class Action {
    kRun,     // no arguments: run the program
    kPrint,   // --help or --version: `text` to standard output
    kRefuse,  // anything else: `text`, one line, to standard error
  };
  Action action = Action::kRun;
  std::string text;  // ends in a newline; empty for kRun
  int status = 0;    // the exit status after printing (0 or 2)
};

// The version that --version prints, as the build sets it ("2.0").
std::string_view ProgramVersion();

// The arguments after the program name. Only known arguments: the first
// decides (help or version). Any unknown argument, even beside known ones,
// refuses with status 2, naming that argument with its control characters
// shown as "?" so that the message stays one line.
CommandLineAnswer ReadCommandLine(const std::vector<std::string_view>& args);

}  // namespace tabrin::app

#endif  // TABRIN_APP_COMMAND_LINE_H_
