/*
 * Checks the pure text functions behind the alert: the message line, the DOS error line, the
 * argument list and the choices offered. Each test fills in a FailureReport, starting from a
 * ready-made one or from an empty one, and compares the exact text, since spacing and padding are
 * part of it. No console or handler is involved.
 */
#include "app/failure_message.h"

#include <gtest/gtest.h>

#include "app/tests/app_fixture.h"

namespace tabrin::app {
namespace {

TEST(ComposeMessage, MissingTable) {
  const data::FailureReport r = MissingTable();
  EXPECT_EQ(ComposeMessage(r, r.routine, 0),
            "OPENTABLE(         0) Error DBFNTX/1001  Open error: FIDEEN03.dbf Arguments: ()");
  EXPECT_EQ(DosLine(r), "(DOS Error 2)");
  EXPECT_EQ(ChoicesFor(r), (std::vector<std::string>{"Quit", "Retry", "Default"}));
}

// Without a file name the operation follows the description, and here it equals the routine at the
// start of the line. With no DOS error to report there is no DOS line at all, rather than an empty
// one.
TEST(ComposeMessage, NoTableAtTheIndexStepNamesTheStepTwice) {
  const data::FailureReport r = NotInUse();
  EXPECT_EQ(ComposeMessage(r, r.routine, 0),
            "DBCLEARINDEX(         0) Error DBCMD/2001  Workarea not in use: DBCLEARINDEX "
            "Arguments: ()");
  EXPECT_EQ(DosLine(r), std::nullopt);
  EXPECT_EQ(ChoicesFor(r), (std::vector<std::string>{"Quit"}));
}

TEST(ComposeMessage, MissingPartsShowQuestionMarksOrNothing) {
  data::FailureReport r;
  r.severity = 1;
  // The question marks are escaped because two of them followed by a slash form a trigraph for a
  // backslash.
  EXPECT_EQ(ComposeMessage(r, "FDBKER", 123),
            "FDBKER(       123) Warning ?\?\?/?\?\? Arguments: ()");
  // A file name takes precedence over the operation; an empty description is
  // still a text.
  r.description = "";
  r.file_name = "X.DBF";
  r.operation = "OP";
  EXPECT_EQ(ComposeMessage(r, "R", 0), "R(         0) Warning ?\?\?/?\?\?  : X.DBF Arguments: ()");
  // A number wider than its field is not cut.
  EXPECT_EQ(RightAligned(12345678901LL, 10), "12345678901");
  EXPECT_EQ(RightAligned(7, 5), "    7");
}

TEST(ArgumentList, ListsEachArgumentWithItsTypeAndValue) {
  EXPECT_EQ(ArgumentList({}), "");
  EXPECT_EQ(ArgumentList({{'C', "FIDEEN03"}, {'N', "12"}, {'U', "NIL"}}),
            " [ 1] = Type: C Val: FIDEEN03 [ 2] = Type: N Val: 12 [ 3] = Type: U Val: NIL");
  // Argument numbers are padded to two places, so the tenth loses the space after its bracket.
  std::vector<data::FailureArg> many(10, {'L', ".T."});
  EXPECT_NE(ArgumentList(many).find(" [10] = Type: L Val: .T."), std::string::npos);
  data::FailureReport r = MissingTable();
  r.args = {{'C', "FIDEEN03"}};
  EXPECT_EQ(ComposeMessage(r, "OPENTABLE", 0),
            "OPENTABLE(         0) Error DBFNTX/1001  Open error: FIDEEN03.dbf Arguments: ( [ 1] = "
            "Type: C Val: FIDEEN03)");
}

// Quit is offered whatever the flags say, and comes first.
TEST(ChoicesFor, FollowTheFlags) {
  data::FailureReport r;
  r.can_default = true;
  EXPECT_EQ(ChoicesFor(r), (std::vector<std::string>{"Quit", "Default"}));
  r.can_retry = true;
  r.can_default = false;
  EXPECT_EQ(ChoicesFor(r), (std::vector<std::string>{"Quit", "Retry"}));
}

}  // namespace
}  // namespace tabrin::app
