// A table that another program shrinks while the work area holds it (the
// lock is advisory): every way of reading a record that is gone, through a
// single read or a pass over the mapping, gives the read error, never a
// signal.
#include <filesystem>
#include <functional>

#include "data/tests/table_fixture.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

struct Shrink {
  const char* name;
  // Cuts the file, given its size and header length; false when the system
  // refuses (where a file held for exclusive use cannot be written by
  // others at all, as on Windows).
  std::function<bool(uint64_t size, uint64_t header)> apply;
};

struct Reading {
  const char* name;
  bool indexed;  // in name order (the index built before the shrink)
  std::function<void(WorkArea&)> read;
};

std::vector<std::string> ManyNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("Player " + std::to_string((i * 7919) % 3000));
  return names;
}

bool CutTo(uint64_t size) {
  std::error_code error;
  std::filesystem::resize_file("FIDEEN03.dbf", size, error);
  return !error;
}

const Shrink kShrinks[] = {
    {"ToHalf", [](uint64_t size, uint64_t) { return CutTo(size / 2); }},
    {"ToItsHeader", [](uint64_t, uint64_t header) { return CutTo(header); }},
    // As a copy over it does: the same file emptied and written anew,
    // shorter.
    {"ReplacedByAShorterTable",
     [](uint64_t, uint64_t) {
       return tools::WriteDbf("other.dbf", PlayerFields(), PlayerRecords({"Zed"})) &&
              ScopedTempDir::WriteFile("FIDEEN03.dbf", ScopedTempDir::ReadFile("other.dbf"));
     }},
    // Less than a page lost: the last page of the mapping still reads, as
    // zeros past the new end.
    {"ByTheLastRecord", [](uint64_t size, uint64_t) { return CutTo(size - 40); }},
};

const Reading kReadings[] = {
    {"GoBottomInRecordOrder", false, [](WorkArea& a) { a.GoBottom(); }},
    {"SkipThroughInRecordOrder", false,
     [](WorkArea& a) {
       for (int i = 0; i < 4000 && !a.eof(); ++i) a.Skip(1);
     }},
    {"SkipThroughInNameOrder", true,
     [](WorkArea& a) {
       for (int i = 0; i < 4000 && !a.eof(); ++i) a.Skip(1);
     }},
    // The name of the last record.
    {"SeekTheLastRecord", true, [](WorkArea& a) { a.Seek("PLAYER 1081"); }},
    {"LocateContainsInRecordOrder", false, [](WorkArea& a) { a.LocateContains(1, "ZZZ"); }},
    {"LocateContainsInNameOrder", true, [](WorkArea& a) { a.LocateContains(1, "YER 2999"); }},
    {"BuildTheIndex", false, [](WorkArea& a) { a.BuildIndex("FIDEEN03", "UPPER(JUG)"); }},
};

TEST_F(TableTest, ReadingRecordsGoneFromTheFileGivesTheReadError) {
  for (const Shrink& shrink : kShrinks) {
    for (const Reading& reading : kReadings) {
      SCOPED_TRACE(std::string(shrink.name) + " then " + reading.name);
      area_.CloseAll();
      std::filesystem::remove("FIDEEN03.ntx");
      failures_.reports.clear();
      WriteTable(ManyNames());
      ASSERT_TRUE(area_.Use("FIDEEN03"));
      if (reading.indexed) {
        ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
      }
      ASSERT_TRUE(failures_.reports.empty());
      if (!shrink.apply(std::filesystem::file_size("FIDEEN03.dbf"), HeaderLength(4))) {
        GTEST_SKIP() << "the system does not let a table held for exclusive use be shrunk";
      }
      reading.read(area_);
      ASSERT_FALSE(failures_.reports.empty());
      EXPECT_EQ(failures_.reports[0].sub_code, std::optional<int>(1010));
      EXPECT_EQ(failures_.reports[0].generic_code, kCodeRead);
      if (std::string(reading.name) == "BuildTheIndex") {
        EXPECT_FALSE(std::filesystem::exists("FIDEEN03.ntx"));
        EXPECT_EQ(area_.index_order(), 0);
      }
    }
  }
}

// A table large enough that the build reads its keys on several threads
// (where there are several processors): a shrink found by any of them ends
// the build with the read error, and leaves no index.
TEST_F(TableTest, BuildOnThreadsOfAShrunkTableGivesTheReadError) {
  std::vector<std::string> names;
  for (int i = 0; i < 200'000; ++i)
    names.push_back("Player " + std::to_string((i * 7919) % 200'000));
  WriteTable(names);
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  if (!CutTo(std::filesystem::file_size("FIDEEN03.dbf") / 3)) {
    GTEST_SKIP() << "the system does not let a table held for exclusive use be shrunk";
  }
  EXPECT_FALSE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  ASSERT_FALSE(failures_.reports.empty());
  EXPECT_EQ(failures_.reports[0].sub_code, std::optional<int>(1010));
  EXPECT_EQ(failures_.reports[0].generic_code, kCodeRead);
  EXPECT_FALSE(std::filesystem::exists("FIDEEN03.ntx"));
  EXPECT_EQ(area_.index_order(), 0);
}

}  // namespace
}  // namespace tabrin::data
