// What the command line asks of tabrin-import, decided before any file is
// touched:
//
//   tabrin-import [--replace] LIST [DIRECTORY]
//   tabrin-import --help | -h
//   tabrin-import --version | -V
//
// Options may stand anywhere; "--" ends them (for a list whose name starts
// with "-"). A usage error is one line on standard error and status 2, as
// tabrin's own.
#ifndef TABRIN_IMPORT_IMPORT_COMMAND_LINE_H_
#define TABRIN_IMPORT_IMPORT_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace tabrin::import {

struct ImportRequest {
  enum class Action {
    kImport,  // import `list` into `directory`
    kPrint,   // --help or --version: `text` to standard output, status 0
    kRefuse,  // a usage error: `text` (one line) to standard error, status 2
  };
  Action action = Action::kImport;
  std::string text;  // ends in a newline; empty for kImport
  bool replace = false;
  std::string list;
  std::string directory = ".";
};

// The version --version prints, as the build sets it ("2.0").
std::string_view ImportVersion();

// The arguments after the program name. `table_file` is the table's file
// name ("FIDEEN03.dbf"), for the help.
ImportRequest ReadImportCommandLine(const std::vector<std::string_view>& args,
                                    std::string_view table_file);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_IMPORT_COMMAND_LINE_H_
