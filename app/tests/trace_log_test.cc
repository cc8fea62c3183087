/*
 * Checks the trace log in two halves: the exact bytes of an entry as TraceEntry formats it, and
 * the life of the file through StartTraceLog and AppendTraceEntry on a real path.
 */
#include "app/trace_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/tests/app_fixture.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::app {
namespace {

TEST(TraceEntry, NamesTheHandlerTheCallersAndTheMessage) {
  // Line numbers are padded to five places, so 42 becomes "(   42)"; the "(  0)" inside the
  // message is passed through as it is.
  const std::string entry =
      TraceEntry("FALLO", 42, {{"OPENTABLE", 0}, {"TABRINL", 31}}, "OPENTABLE(  0) Error x");
  EXPECT_EQ(entry,
            "[FALLO] (   42) Called from: \r\n"
            "                              OPENTABLE(    0)\r\n"
            "                              TABRINL(   31)\r\n"
            ">>>OPENTABLE(  0) Error x<<<\r\n"
            "\r\n");
}

TEST(TraceEntry, KeepsTheMessageBytesUnchanged) {
  // The literal is split after \xA8 because a hex escape takes in every hex digit that follows,
  // and the E of ESTE is one. The line number 123456 is wider than five places and must come out
  // whole.
  const std::string entry = TraceEntry("H", 123456, {},
                                       "\xA8"
                                       "ESTE?");
  EXPECT_EQ(entry,
            "[H] (123456) Called from: \r\n>>>\xA8"
            "ESTE?<<<\r\n\r\n");
}

using TraceLogFile = AppFixture;

TEST_F(TraceLogFile, StartEmptiesAndEntriesAppend) {
  const std::string path = app_.LogPath(kTraceLogName);
  ASSERT_TRUE(StartTraceLog(testsupport::SystemEnv(), path));
  EXPECT_EQ(ReadLog(kTraceLogName), "");
  ASSERT_TRUE(AppendTraceEntry(testsupport::SystemEnv(), path, "one\r\n"));
  ASSERT_TRUE(AppendTraceEntry(testsupport::SystemEnv(), path, "two\r\n"));
  EXPECT_EQ(ReadLog(kTraceLogName), "one\r\ntwo\r\n");
  // A second start must drop the entries of the run before.
  ASSERT_TRUE(StartTraceLog(testsupport::SystemEnv(), path));
  EXPECT_EQ(ReadLog(kTraceLogName), "");
}

TEST_F(TraceLogFile, ARemovedLogIsNotCreatedAgain) {
  const std::string path = app_.LogPath(kTraceLogName);
  ASSERT_TRUE(StartTraceLog(testsupport::SystemEnv(), path));
  std::filesystem::remove(path);
  EXPECT_FALSE(AppendTraceEntry(testsupport::SystemEnv(), path, "lost\r\n"));
  EXPECT_FALSE(LogExists(kTraceLogName));
}

}  // namespace
}  // namespace tabrin::app
