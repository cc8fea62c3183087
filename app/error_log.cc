/*
 * Turns an ErrorLogData into the text of the error log and writes it through Env. BuildErrorLog
 * asks neither the clock nor the console, so the caller gathers everything first; the sections go
 * into a Lines buffer in file order. ScreenRows prepares the screen dump for that data from a
 * saved rectangle.
 */
#include "app/error_log.h"

#include "app/failure_message.h"
#include "data/env.h"

namespace tabrin::app {
namespace {

constexpr char kLineEnd[] = "\r\n";

class Lines {
 public:
  void Add(std::string_view line) {
    text_ += line;
    text_ += kLineEnd;
  }
  void Empty(int count = 1) {
    for (int i = 0; i < count; ++i) text_ += kLineEnd;
  }
  // Moves the buffer out, so it belongs after the last Add or Empty.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void AddWorkArea(Lines& out, const WorkAreaItems& a) {
  out.Add("   Work Area No.: " + std::to_string(a.number));
  out.Add("   Alias Alias  : " + a.alias);
  out.Add("  Current Recno : " + std::to_string(a.recno));
  // CollectErrorLog leaves the filter and the relation empty, so on the quit path these two lines
  // carry just their labels.
  out.Add("  Current Filter: " + a.filter);
  out.Add("   Relation Exp.: " + a.relation);
  out.Add("     Index Order: " + std::to_string(a.index_order));
  out.Add("      Ative Key : " + a.key);
  out.Empty();
}

void AddInternalInfo(Lines& out, const data::FailureReport& r) {
  out.Add("Subsystem Call: " + (r.subsystem ? *r.subsystem : std::string("???")));
  out.Add("   System Code: " + (r.sub_code ? std::to_string(*r.sub_code) : std::string("???")));
  out.Add(std::string("Default Status: ") + (r.can_default ? "True" : "False"));
  out.Add("   Description: " + r.description.value_or(""));
  out.Add("     Operation: " + r.operation);
  out.Add("     Arguments:" + ArgumentList(r.args));
  out.Add(" Involved File: " + r.file_name);
  out.Add("Dos Error Code: " + std::to_string(r.os_code));
}

}  // namespace

std::string Centred(std::string_view text, int width, char fill) {
  // An odd spare cell goes to the right: 16 characters in 79 leave 63, so 31 before and 32 after.
  // Text as wide as `width` or wider comes back whole, without fill.
  const int spare = width - static_cast<int>(text.size());
  if (spare <= 0) return std::string(text);
  const int before = spare / 2;
  return std::string(before, fill) + std::string(text) + std::string(spare - before, fill);
}

std::string BuildErrorLog(const ErrorLogData& d) {
  Lines out;
  out.Add(Centred(" Error log file ", 79, '*'));
  out.Empty(3);
  out.Add("              Date: " + d.date);
  out.Add("              Time: " + d.time);
  out.Add(" Avaliavle Memory :" + std::to_string(d.free_memory_kb));
  out.Add("     Current Area :" + std::to_string(d.current_area));
  out.Add(Centred(" Enviromental Information ", 79, '-'));
  out.Empty();
  for (const std::string& line : d.settings_lines) out.Add(line);
  out.Empty(2);
  // last_col is the last column's index, not the column count, so an 80-column screen gives 79,
  // the width fixed for the rulers above.
  out.Add(Centred("Detalaid Work Area Items", d.last_col, '='));
  out.Empty();
  for (const WorkAreaItems& a : d.areas) AddWorkArea(out, a);
  out.Empty();
  out.Add(Centred(" Internal Error Handling Information  ", d.last_col, '+'));
  out.Empty();
  AddInternalInfo(out, d.report);
  out.Empty();
  out.Add(" Trace Through");
  for (const screen::RoutineInfo& r : d.trace) {
    out.Add(PadRight(r.name, 21) + ": " + PadRight(std::to_string(r.line), 20));
  }
  out.Empty(2);
  out.Add(" Video Screen Dump ");
  out.Empty(2);
  // last_col + 1 is the number of columns: with last_col 79, the bar and a framed 80-character row
  // are both 82 wide.
  const std::string bar = "+" + std::string(d.last_col + 1, '-') + "+";
  out.Add(bar);
  out.Empty();
  for (const std::string& row : d.screen_rows) out.Add("|" + row + "|");
  out.Add(bar);
  out.Empty(2);
  return out.Take();
}

bool WriteFileBytes(data::Env& env, const std::string& path, std::string_view content) {
  return env.WriteNewFile(path, content);
}

std::vector<std::string> ScreenRows(std::string_view saved, int rows, int cols) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < cols; ++c) {
      // Each cell takes two bytes, the character first: row 1, column 2 of 80 columns is cell 82,
      // byte 164. Past the end of `saved` blanks stand in, so a row still gets its `cols`
      // characters.
      size_t at = (static_cast<size_t>(r) * cols + c) * 2;
      row += at < saved.size() ? saved[at] : ' ';
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace tabrin::app
