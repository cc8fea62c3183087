// One run of tabrin-import: the list read into a new table, its index
// built, both put in place of the old (table_replacement.h), and one line
// said about it.
//
// Everything outside the process comes through ImportIo, so that a test
// runs the whole import with its own clock and output.
#ifndef TABRIN_IMPORT_RUN_IMPORT_H_
#define TABRIN_IMPORT_RUN_IMPORT_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/env.h"
#include "import/import_command_line.h"
#include "import/list_reader.h"
#include "import/progress_line.h"

namespace tabrin::import {

// The names the program reads: the table's base name ("FIDEEN03") and its
// name field ("JUG"), on which the index is built as UPPER(field).
struct TableNames {
  std::string base_name;
  std::string name_field;
};

// Opens a list as OpenList does (list_reader.h).
using ListOpener =
    std::function<std::unique_ptr<ListReader>(const std::string& path, std::string* error)>;

struct ImportIo {
  data::Env& env;
  ListOpener open_list;
  std::function<void(std::string_view)> out;  // the summary
  std::function<void(std::string_view)> err;  // the progress and the failures
  bool err_is_terminal = false;               // whether to show progress
  ProgressLine::Clock clock;                  // milliseconds
};

// Runs the import that `request` asks for (Action::kImport). The status:
// 0 written, 1 nothing written (one line on err says why).
int RunImport(const ImportRequest& request, const TableNames& names, ImportIo& io);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_RUN_IMPORT_H_
