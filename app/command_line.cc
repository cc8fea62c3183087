/*
 * Decides what the command line asks for without doing it: ReadCommandLine returns an action, a
 * text and an exit status, and main does the printing. The file names in the help and in the
 * refusal come from the browser's program values, so both texts follow the name held there.
 */
#include "app/command_line.h"

#include "base/printable.h"
#include "browse/program_values.h"

#ifndef TABRIN_VERSION
#error "the build defines TABRIN_VERSION from the project's version"
#endif

namespace tabrin::app {
namespace {

std::string TableFileName() { return browse::StandardProgramValues().FICHW + ".dbf"; }

// The two names are spliced between literals whose line breaks are fixed, so a longer FICHW
// lengthens its lines and nothing reflows.
std::string HelpText() {
  const std::string table = TableFileName();
  const std::string index = browse::StandardProgramValues().FICHW + ".ntx";
  return "usage: tabrin [--help | --version]\n"
         "\n"
         "Looks up chess players in the Elo rating list " +
         table +
         ", a dBase table\n"
         "read from the current directory and never changed. Run it in the directory\n"
         "that holds the table, on a terminal of at least 25 rows by 80 columns. The\n"
         "first run builds the name index " +
         index +
         " beside the table.\n"
         "\n"
         "Keys: Up, Down, PgUp and PgDn move by a player or a page, Ctrl+PgUp and\n"
         "Ctrl+PgDn to the first and last; Left, Right, Home, End, Ctrl+Left,\n"
         "Ctrl+Right, Ctrl+Home and Ctrl+End move across the columns; F7 finds a\n"
         "player by the start of the name, F8 by any part of it (answer S to stop on\n"
         "a match); Esc ends; Alt+C or Ctrl+\\ cancels at once.\n"
         "\n"
         "  -h, --help     show this text and end\n"
         "  -V, --version  show the version and end\n"
         "\n"
         "The manual: man tabrin (tabrin(1)); the README is in share/doc/tabrin\n"
         "under the installation prefix.\n";
}

}  // namespace

std::string_view ProgramVersion() { return TABRIN_VERSION; }

CommandLineAnswer ReadCommandLine(const std::vector<std::string_view>& args) {
  using Action = CommandLineAnswer::Action;
  // A full pass comes first, so "--help foo" is refused with status 2, while "--help --version"
  // passes and prints the help.
  for (std::string_view arg : args) {
    if (arg != "--help" && arg != "-h" && arg != "--version" && arg != "-V") {
      return {Action::kRefuse,
              "tabrin: unknown argument \"" + base::PrintableArgument(arg) +
                  "\": tabrin takes no arguments and is run in the directory that holds " +
                  TableFileName() + "\n",
              2};
    }
  }
  // The default answer is kRun with status 0; returning it here also keeps front() below off an
  // empty vector, which would be undefined.
  if (args.empty()) return {};
  if (args.front() == "--help" || args.front() == "-h") return {Action::kPrint, HelpText(), 0};
  // Just --version and -V can get this far, since the loop has refused everything unknown.
  return {Action::kPrint, "tabrin " + std::string(ProgramVersion()) + "\n", 0};
}

}  // namespace tabrin::app
