/*
 * Checks how command-line arguments become an ImportRequest. A table of cases compares the action
 * and, for an import, the list, the directory and the replace flag; two further tests compare the
 * text that goes with a refusal, the version and the help. All of them go through one helper,
 * which hands the parser the same fixed table name.
 */
#include "import/import_command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tabrin::import {
namespace {

using Action = ImportRequest::Action;

ImportRequest Read(std::vector<std::string_view> args) {
  return ReadImportCommandLine(args, "FIDEEN03.dbf");
}

struct Case {
  const char* label;
  // Views of string literals, which live as long as the program, so a copied case cannot be left
  // pointing at freed text.
  std::vector<std::string_view> args;
  Action action;
  // From here on the defaults serve the cases that refuse or print, which leave these fields out.
  bool replace = false;
  const char* list = "";
  const char* directory = "";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class ImportCommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ImportCommandLineTest, ReadsListDirectoryAndReplace) {
  const Case& c = GetParam();
  const ImportRequest r = Read(c.args);
  EXPECT_EQ(r.action, c.action) << r.text;
  // Only an import has operands to compare; a refused or printing case stops here, its defaults
  // unread.
  if (c.action != Action::kImport) return;
  EXPECT_EQ(r.replace, c.replace);
  EXPECT_EQ(r.list, c.list);
  EXPECT_EQ(r.directory, c.directory);
}

// The label becomes part of the test's name, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ImportCommandLineTest,
    ::testing::Values(
        Case{"ListAlone", {"jan03frl.txt"}, Action::kImport, false, "jan03frl.txt", "."},
        Case{"ListAndDirectory", {"l.txt", "demo"}, Action::kImport, false, "l.txt", "demo"},
        Case{"ReplaceFirst", {"--replace", "l.txt", "d"}, Action::kImport, true, "l.txt", "d"},
        Case{"ReplaceLast", {"l.txt", "d", "--replace"}, Action::kImport, true, "l.txt", "d"},
        Case{
            "DashedListAfterEndOfOptions", {"--", "-l.txt"}, Action::kImport, false, "-l.txt", "."},
        Case{"NoList", {}, Action::kRefuse}, Case{"OnlyReplace", {"--replace"}, Action::kRefuse},
        Case{"ThreeOperands", {"a", "b", "c"}, Action::kRefuse},
        Case{"UnknownOption", {"--force", "a"}, Action::kRefuse},
        Case{"EmptyList", {""}, Action::kRefuse}, Case{"Help", {"--help"}, Action::kPrint},
        Case{"ShortHelpBesideOperands", {"a", "-h"}, Action::kPrint},
        Case{"Version", {"-V"}, Action::kPrint}),
    [](const auto& info) { return std::string(info.param.label); });

// The escape byte inside the argument must come back as a question mark, so that a quoted argument
// cannot send control sequences to the terminal.
TEST(ImportCommandLineTextTest, RefusalIsOneLineNamingTheArgument) {
  const ImportRequest r = Read({"--fo\x1b[2Jrce"});
  EXPECT_EQ(r.text,
            "tabrin-import: unknown option \"--fo?[2Jrce\"; usage: tabrin-import [--replace] LIST "
            "[DIRECTORY]\n");
}

TEST(ImportCommandLineTextTest, VersionAndHelpSayWhatTheyAre) {
  EXPECT_EQ(Read({"--version"}).text, "tabrin-import " + std::string(ImportVersion()) + "\n");
  const std::string help = Read({"--help"}).text;
  // Searching backwards from position 0 can match only at the very start, so 0 means the help
  // begins with the usage line.
  EXPECT_EQ(help.rfind("usage: tabrin-import [--replace] LIST [DIRECTORY]\n", 0), 0u);
  EXPECT_NE(help.find("FIDEEN03.dbf"), std::string::npos);
  EXPECT_NE(help.find("https://ratings.fide.com/download_lists.phtml"), std::string::npos);
}

}  // namespace
}  // namespace tabrin::import
