/*
 * Turns the arguments into one ImportRequest and does no output itself: the caller acts on the
 * request's action and text. Arguments are taken from left to right, options at once and the rest
 * gathered as operands, which are counted and checked only after the last argument. Help, version
 * and an unknown option return at once, so the first of them decides, even when there are too many
 * operands.
 */
#include "import/import_command_line.h"

#include <utility>

#include "base/printable.h"

#ifndef TABRIN_VERSION
#error "the build defines TABRIN_VERSION from the project's version"
#endif

namespace tabrin::import {
namespace {

// Used by the help and by every refusal; its newline is the one that ends a refusal's single line.
constexpr char kUsage[] = "usage: tabrin-import [--replace] LIST [DIRECTORY]\n";

std::string HelpText(std::string_view table_file) {
  // Copied because a std::string cannot portably be joined to a string_view with +.
  const std::string table(table_file);
  return std::string(kUsage) +
         "\n"
         "Writes the rating list LIST, as FIDE publishes it, as the table " +
         table +
         "\n"
         "in DIRECTORY (default: the current directory), with its name index, for\n"
         "tabrin. LIST is any of FIDE's text or XML lists since 2001, or the .zip\n"
         "they come in; what it is is found from its content.\n"
         "\n"
         "Today's list: players_list.zip from https://ratings.fide.com/download_lists.phtml\n"
         "then: tabrin-import players_list.zip\n"
         "\n"
         "  --replace      replace a table that is already there (never one that\n"
         "                 tabrin has open)\n"
         "  -h, --help     show this text and end\n"
         "  -V, --version  show the version and end\n"
         "\n"
         "Ends with status 0 when the table and its index are written, 1 when\n"
         "nothing was written (the reason on standard error), 2 on a usage error.\n"
         "The manual: man tabrin-import.\n";
}

ImportRequest Print(std::string text) {
  ImportRequest r;
  r.action = ImportRequest::Action::kPrint;
  r.text = std::move(text);
  return r;
}

// `why` must hold no newline, or the message would no longer be one line: "tabrin-import: no list
// named; usage: ...".
ImportRequest Refuse(const std::string& why) {
  ImportRequest r;
  r.action = ImportRequest::Action::kRefuse;
  r.text = "tabrin-import: " + why + "; " + kUsage;
  return r;
}

}  // namespace

std::string_view ImportVersion() { return TABRIN_VERSION; }

ImportRequest ReadImportCommandLine(const std::vector<std::string_view>& args,
                                    std::string_view table_file) {
  ImportRequest request;
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::string_view arg : args) {
    // The empty test must come before arg[0]. An empty argument counts as an operand so that it is
    // refused below with its own message, a lone "-" is an operand too, and after "--" even
    // "--replace" or a second "--" is one.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--replace") {
      request.replace = true;
    } else if (arg == "--help" || arg == "-h") {
      return Print(HelpText(table_file));
    } else if (arg == "--version" || arg == "-V") {
      return Print("tabrin-import " + std::string(ImportVersion()) + "\n");
    } else {
      return Refuse("unknown option \"" + base::PrintableArgument(arg) + "\"");
    }
  }
  if (operands.empty()) return Refuse("no list named");
  if (operands.size() > 2) return Refuse("too many arguments");
  if (operands[0].empty()) return Refuse("the list's name is empty");
  // Assigning to a std::string copies the characters, so the request does not depend on the
  // arguments staying alive.
  request.list = operands[0];
  // With one operand the directory keeps its default, ".".
  if (operands.size() == 2) {
    if (operands[1].empty()) return Refuse("the directory's name is empty");
    request.directory = operands[1];
  }
  return request;
}

}  // namespace tabrin::import
