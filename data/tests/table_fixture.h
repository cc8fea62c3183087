// Fixtures for the work-area tests: a temporary current directory, a
// scripted failure handler, a fault-injecting Env over the system's (with
// no fault until a test asks for one) and a small rating table written with
// DbfWriter.
#ifndef TABRIN_DATA_TESTS_TABLE_FIXTURE_H_
#define TABRIN_DATA_TESTS_TABLE_FIXTURE_H_

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/work_area.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_scripted_failures.h"
#include "testsupport/unit_temp_dir.h"
#include "tools/dbf_writer.h"

namespace tabrin::data {

// JUG C(20), ELO N(4), NAC D(8), ACT L(1): field 1 is the name.
inline std::vector<tools::DbfField> PlayerFields(int name_width = 20) {
  return {{"JUG", 'C', name_width, 0}, {"ELO", 'N', 4, 0}, {"NAC", 'D', 8, 0}, {"ACT", 'L', 1, 0}};
}

inline std::vector<tools::DbfRecord> PlayerRecords(const std::vector<std::string>& names,
                                                   const std::set<uint32_t>& deleted = {}) {
  std::vector<tools::DbfRecord> records;
  for (size_t i = 0; i < names.size(); ++i) {
    tools::DbfRecord r;
    r.values = {names[i], std::to_string(2000 + i), "19800101", "T"};
    r.deleted = deleted.count(static_cast<uint32_t>(i + 1)) > 0;
    records.push_back(std::move(r));
  }
  return records;
}

// Field offsets of FIDEEN03.dbf as PlayerFields() writes it.
inline constexpr size_t kDescriptor1 = 32;  // first field descriptor
inline size_t HeaderLength(size_t fields) { return 32 + 32 * fields + 1; }

class TableTest : public ::testing::Test {
 protected:
  void WriteTable(const std::vector<std::string>& names, const std::set<uint32_t>& deleted = {},
                  const std::string& file = "FIDEEN03.dbf") {
    ASSERT_TRUE(tools::WriteDbf(file, PlayerFields(), PlayerRecords(names, deleted)));
  }
  // Writes the table and opens it; no failure expected.
  void OpenTable(const std::vector<std::string>& names, const std::set<uint32_t>& deleted = {}) {
    WriteTable(names, deleted);
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    ASSERT_TRUE(failures_.reports.empty());
  }
  void OpenIndexed(const std::vector<std::string>& names, const std::set<uint32_t>& deleted = {}) {
    OpenTable(names, deleted);
    ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
    ASSERT_TRUE(failures_.reports.empty());
  }
  // The name of the current record without its trailing blanks.
  std::string Name() {
    std::string v(area_.FieldBytes(1));
    return v.substr(0, v.find_last_not_of(' ') + 1);
  }
  // Overwrites bytes of a file at `offset`.
  static void Patch(const std::string& file, size_t offset, const std::string& bytes) {
    std::string all = testsupport::ScopedTempDir::ReadFile(file);
    ASSERT_LE(offset + bytes.size(), all.size());
    all.replace(offset, bytes.size(), bytes);
    ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile(file, all));
  }

  testsupport::ScopedTempDir dir_;
  testsupport::ScriptedFailures failures_;
  testsupport::FaultEnv env_;
  WorkArea area_{failures_, env_};
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_TESTS_TABLE_FIXTURE_H_
