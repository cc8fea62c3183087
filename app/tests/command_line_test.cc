/*
 * Checks how ReadCommandLine turns a list of arguments into an action, a text and an exit status.
 * No argument means run, a known one means print with status 0, and an unknown one anywhere in the
 * list means refuse with status 2. The function only returns its answer, so the tests compare
 * values and capture no output.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tabrin::app {
namespace {

using Action = CommandLineAnswer::Action;
using Args = std::vector<std::string_view>;

// Counts line breaks, so a last line without one is not counted.
int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(ReadCommandLine, NoArgumentsRunsTheProgram) {
  const CommandLineAnswer answer = ReadCommandLine({});
  EXPECT_EQ(answer.action, Action::kRun);
  EXPECT_EQ(answer.text, "");
}

TEST(ReadCommandLine, HelpInEitherSpellingPrintsTheUsageWithStatusZero) {
  for (std::string_view arg : {"--help", "-h"}) {
    const CommandLineAnswer answer = ReadCommandLine({arg});
    EXPECT_EQ(answer.action, Action::kPrint) << arg;
    EXPECT_EQ(answer.status, 0) << arg;
    // rfind from position 0 can match only at the very start, which makes this a test of how the
    // text begins.
    EXPECT_EQ(answer.text.rfind("usage: tabrin [--help | --version]\n", 0), 0u) << answer.text;
    // What a new user needs: the table it reads and where, the keys, the
    // manual.
    for (std::string_view part : {"FIDEEN03.dbf", "current directory", "F7", "F8", "Esc",
                                  "Ctrl+PgUp", "Alt+C", "man tabrin"}) {
      EXPECT_NE(answer.text.find(part), std::string::npos) << part;
    }
    size_t start = 0;
    // end - start is the line's length without its break.
    for (size_t end; (end = answer.text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << "wider than a terminal: "
                                  << answer.text.substr(start, end - start);
    }
  }
}

TEST(ReadCommandLine, VersionInEitherSpellingPrintsTheBuildsVersion) {
  // With an empty version the comparison below would still pass, on "tabrin " and nothing after
  // it.
  EXPECT_FALSE(ProgramVersion().empty());
  for (std::string_view arg : {"--version", "-V"}) {
    const CommandLineAnswer answer = ReadCommandLine({arg});
    EXPECT_EQ(answer.action, Action::kPrint) << arg;
    EXPECT_EQ(answer.status, 0) << arg;
    EXPECT_EQ(answer.text, "tabrin " + std::string(ProgramVersion()) + "\n");
  }
}

TEST(ReadCommandLine, TheFirstOfSeveralKnownArgumentsDecides) {
  // Both sides come from ReadCommandLine, so the order rule is tested apart from the wording.
  EXPECT_EQ(ReadCommandLine({"-V", "--help"}).text, ReadCommandLine({"--version"}).text);
  EXPECT_EQ(ReadCommandLine({"-h", "-V"}).text, ReadCommandLine({"--help"}).text);
}

TEST(ReadCommandLine, AnyOtherArgumentIsRefusedOnOneLineWithStatusTwo) {
  struct Case {
    const char* why;
    Args args;
    // The argument the message must name, in its quotes. Beside a known argument it is still the
    // unknown one, whichever comes first.
    std::string_view shown;
  };
  const Case cases[] = {
      {"a table named on the command line", {"somefile.dbf"}, "\"somefile.dbf\""},
      {"an option tabrin does not have", {"--verbose"}, "\"--verbose\""},
      {"a near miss of a known option", {"-help"}, "\"-help\""},
      {"letter case matters", {"-v"}, "\"-v\""},
      {"an empty argument", {""}, "\"\""},
      {"the end-of-options marker", {"--"}, "\"--\""},
      {"an unknown argument after a known one", {"--help", "x"}, "\"x\""},
      {"an unknown argument before a known one", {"x", "--version"}, "\"x\""},
      {"control characters kept off the line", {"a\nb\tc\x1b[2J"}, "\"a?b?c?[2J\""},
  };
  for (const Case& c : cases) {
    const CommandLineAnswer answer = ReadCommandLine(c.args);
    EXPECT_EQ(answer.action, Action::kRefuse) << c.why;
    EXPECT_EQ(answer.status, 2) << c.why;
    // Holds even for the argument with a line break inside: its line break, tab and escape
    // character each show as "?".
    EXPECT_EQ(Lines(answer.text), 1) << c.why << ": " << answer.text;
    EXPECT_EQ(answer.text.back(), '\n') << c.why;
    EXPECT_NE(answer.text.find(c.shown), std::string::npos) << c.why << ": " << answer.text;
    EXPECT_NE(answer.text.find("takes no arguments"), std::string::npos) << c.why;
    EXPECT_NE(answer.text.find("directory that holds FIDEEN03.dbf"), std::string::npos) << c.why;
  }
}

}  // namespace
}  // namespace tabrin::app
