// A console on a memory terminal with the application shell's context
// around it, logs in a fresh directory, and an end of the program that
// throws instead of ending the test; and the failure reports the tests
// raise most.
#ifndef TABRIN_APP_TESTS_APP_FIXTURE_H_
#define TABRIN_APP_TESTS_APP_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_context.h"
#include "app/cancel.h"
#include "data/failure.h"
#include "testsupport/unit_console_fixture.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::app {

// Thrown in place of ending the process.
struct ProgramEnded {
  int status;
};

class AppFixture : public ::testing::Test {
 protected:
  AppFixture() : app_(screen_.console, testsupport::SystemEnv()) {
    app_.log_dir = dir_.path();
    app_.exit_hook = [](int status) { throw ProgramEnded{status}; };
    screen_.console.SetCancelHandler([this] { CancelProgram(app_); });
  }

  std::string ReadLog(const std::string& name) const {
    std::ifstream in(dir_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool LogExists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

  screen::MemoryTerminal& terminal() { return screen_.terminal; }
  screen::Console& console() { return screen_.console; }

  testsupport::ScopedTempDir dir_;
  testsupport::ConsoleFixture screen_;
  AppContext app_;
};

// The table is missing: open error 21/1001 with DOS error 2, retry and
// default offered.
inline data::FailureReport MissingTable() {
  data::FailureReport r;
  r.subsystem = "DBFNTX";
  r.generic_code = 21;
  r.sub_code = 1001;
  r.description = "Open error";
  r.file_name = "FIDEEN03.dbf";
  r.os_code = 2;
  r.can_retry = true;
  r.can_default = true;
  r.routine = "OPENTABLE";
  return r;
}

// An index step with no table open: 35/2001, nothing offered but quitting.
inline data::FailureReport NotInUse() {
  data::FailureReport r;
  r.subsystem = "DBCMD";
  r.generic_code = 35;
  r.sub_code = 2001;
  r.description = "Workarea not in use";
  r.operation = "DBCLEARINDEX";
  r.routine = "DBCLEARINDEX";
  return r;
}

}  // namespace tabrin::app

#endif  // TABRIN_APP_TESTS_APP_FIXTURE_H_
