// The error log, "error.log": written anew when the user quits after a
// failure. It describes the failure, the settings, the open table, the call
// chain and the screen as it stood. Lines end with CR LF; texts (the screen
// dump included) are written byte for byte.
#ifndef TABRIN_APP_ERROR_LOG_H_
#define TABRIN_APP_ERROR_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "data/env.h"
#include "data/failure.h"
#include "screen/call_chain.h"

namespace tabrin::app {

// The eight lines of one open table.
struct WorkAreaItems {
  int number = 1;
  std::string alias;
  unsigned long recno = 0;
  std::string filter;
  std::string relation;
  int index_order = 0;
  std::string key;
};

struct ErrorLogData {
  std::string date;  // in the date format in force
  std::string time;  // hh:mm:ss
  unsigned long long free_memory_kb = 0;
  int current_area = 1;
  std::vector<std::string> settings_lines;  // the 33 lines
  std::vector<WorkAreaItems> areas;         // open tables, in work-area order
  data::FailureReport report;
  std::vector<screen::RoutineInfo> trace;  // from the failed operation outward
  std::vector<std::string> screen_rows;    // every screen row's characters
  int last_col = 79;
};

// `text` centred in `width` columns: the integer part of half the spare
// room in `fill` before it, the rest after it.
std::string Centred(std::string_view text, int width, char fill);

// The whole file, CR LF line ends included.
std::string BuildErrorLog(const ErrorLogData& data);

// Creates or empties `path` and writes `content`. False (and nothing
// written) when the file cannot be created.
bool WriteFileBytes(data::Env& env, const std::string& path, std::string_view content);

// The characters of a SaveRect string of rows x cols cells, row by row.
std::vector<std::string> ScreenRows(std::string_view saved, int rows, int cols);

}  // namespace tabrin::app

#endif  // TABRIN_APP_ERROR_LOG_H_
