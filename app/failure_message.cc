/*
 * Formats a failure report into strings, without keeping state or touching the screen.
 * ComposeMessage builds on RightAligned and ArgumentList; DosLine stays separate, so each caller
 * can join it to the message in its own way.
 */
#include "app/failure_message.h"

namespace tabrin::app {

std::string RightAligned(long long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

std::string ArgumentList(const std::vector<data::FailureArg>& args) {
  std::string list;
  for (size_t i = 0; i < args.size(); ++i) {
    list += " [" + RightAligned(static_cast<long>(i + 1), 2) + "] = Type: ";
    list += args[i].type;
    list += " Val: " + args[i].text;
  }
  return list;
}

std::string ComposeMessage(const data::FailureReport& report, std::string_view routine, int line) {
  std::string m(routine);
  m += "(" + RightAligned(line, 10) + ") ";
  // Severity 2 and up reads Error, 1 and below Warning.
  m += report.severity > 1 ? "Error " : "Warning ";
  m += report.subsystem ? *report.subsystem : "???";
  m += report.sub_code ? "/" + std::to_string(*report.sub_code) : "/???";
  if (report.description) m += "  " + *report.description;
  // A file name wins; the operation is shown only when no file is named.
  if (!report.file_name.empty()) {
    m += ": " + report.file_name;
  } else if (!report.operation.empty()) {
    m += ": " + report.operation;
  }
  m += " Arguments: (" + ArgumentList(report.args) + ")";
  return m;
}

std::optional<std::string> DosLine(const data::FailureReport& report) {
  if (report.os_code == 0) return std::nullopt;
  return "(DOS Error " + std::to_string(report.os_code) + ")";
}

std::vector<std::string> ChoicesFor(const data::FailureReport& report) {
  // Quit comes first, so it is number 1 for every report. The later positions vary, which is why
  // the handler compares the chosen text and not its number.
  std::vector<std::string> choices{kQuit};
  if (report.can_retry) choices.push_back(kRetry);
  if (report.can_default) choices.push_back(kDefault);
  return choices;
}

}  // namespace tabrin::app
