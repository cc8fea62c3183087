// The open reports of the table as the open tests expect them, field by
// field, shared by the tests that run everywhere and those that need POSIX.
#ifndef TABRIN_DATA_TESTS_TABLE_OPEN_REPORTS_H_
#define TABRIN_DATA_TESTS_TABLE_OPEN_REPORTS_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/failure.h"

namespace tabrin::data {

struct Expected {
  const char* subsystem;
  int code;
  const char* description;
  int sub_code;
  const char* file;
  int os_code;
  bool retry;
  bool can_default;
  const char* routine;
  const char* operation = "";
  Corruption corruption = Corruption::kNone;
};

inline void ExpectReport(const FailureReport& r, const Expected& e, int tries = 0) {
  EXPECT_EQ(r.severity, 2);
  EXPECT_EQ(r.subsystem, std::optional<std::string>(e.subsystem));
  EXPECT_EQ(r.generic_code, e.code);
  EXPECT_EQ(r.description, std::optional<std::string>(e.description));
  EXPECT_EQ(r.sub_code, std::optional<int>(e.sub_code));
  EXPECT_EQ(r.file_name, e.file);
  EXPECT_EQ(r.os_code, e.os_code);
  EXPECT_EQ(r.can_retry, e.retry);
  EXPECT_EQ(r.can_default, e.can_default);
  EXPECT_EQ(r.routine, e.routine);
  EXPECT_EQ(r.operation, e.operation);
  EXPECT_TRUE(r.args.empty());
  EXPECT_EQ(r.tries, tries);
  EXPECT_EQ(r.corruption, e.corruption);
}

// The corruption report of the check that found the damage.
inline Expected Corrupt(Corruption why) {
  return {"DBFNTX", 32, "Corruption detected", 1012, "FIDEEN03.dbf", 0, true, true, "OPENTABLE",
          "",       why};
}

inline const Expected kMissing{"DBFNTX", 21,   "Open error", 1001,       "FIDEEN03.dbf",
                               2,        true, true,         "OPENTABLE"};
inline const Expected kInUse{"DBFNTX", 21,   "Open error", 1001,       "FIDEEN03.dbf",
                             32,       true, true,         "OPENTABLE"};
inline const Expected kMemo{"DBFNTX", 21,   "Open error", 1001,       "FIDEEN03.dbt",
                            0,        true, true,         "OPENTABLE"};

inline const std::vector<std::string> kNames = {"Ann", "Bob", "Cid"};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_TESTS_TABLE_OPEN_REPORTS_H_
