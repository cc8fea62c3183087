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

// A walk in name order from an index opened afresh reads its records ahead
// of itself, in batches: records gone from the file just after the match in
// name order are among those read ahead, yet the walk stops at its match
// without a word, as it did reading them one by one; gone just before it,
// they give the read error and no match. Records 191-200 are cut (or
// 191-2000, so that whole pages of the mapping are gone); their names sort
// next to the match, 41st in name order. The same whether the records are
// read ahead from the file or, where the system's cache holds the table in
// large pages, through the mapping.
TEST_F(TableTest, WalkReadingAheadMeetsRecordsGoneFromTheFileOnlyWhereTheWalkDoes) {
  struct Case {
    const char* name;
    const char* cut_names;  // the names of the records cut begin so
    bool found;
    bool large_pages;  // read ahead through the mapping
    int records;       // in the table; those from 191 on are cut
  };
  const Case kCases[] = {
      {"GoneJustAfterTheMatch", "A041 ", true, false, 200},
      {"GoneJustBeforeTheMatch", "A039 ", false, false, 200},
      {"PagesGoneJustAfterTheMatch", "A041 ", true, false, 2000},
      {"GoneJustAfterTheMatchInLargePages", "A041 ", true, true, 200},
      {"GoneJustBeforeTheMatchInLargePages", "A039 ", false, true, 200},
      {"PagesGoneJustAfterTheMatchInLargePages", "A041 ", true, true, 2000},
      {"PagesGoneJustBeforeTheMatchInLargePages", "A039 ", false, true, 2000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    area_.CloseAll();
    env_.Clear();
    if (c.large_pages) env_.EnterLargePages("FIDEEN03.dbf");
    std::filesystem::remove("FIDEEN03.ntx");
    failures_.reports.clear();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
      names.push_back("A0" + std::to_string(10 + i / 2) + " " + std::to_string(i));
    names.push_back("A040 HIT");
    for (int i = 41; i < 190; ++i) names.push_back("C" + std::to_string(i));
    for (int i = 190; i < c.records; ++i) names.push_back(c.cut_names + std::to_string(i));
    WriteTable(names);
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
    area_.CloseAll();
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
    area_.SetContainsThreads(4);  // read ahead on several threads, as in a large table
    const uint64_t record_length =
        (std::filesystem::file_size("FIDEEN03.dbf") - HeaderLength(4)) / c.records;
    if (!CutTo(HeaderLength(4) + 190 * record_length)) {
      GTEST_SKIP() << "the system does not let a table held for exclusive use be shrunk";
    }
    EXPECT_EQ(area_.LocateContains(1, "HIT"), c.found);
    if (c.found) {
      EXPECT_EQ(area_.recno(), 41u);
      EXPECT_EQ(area_.FieldBytes(1).substr(0, 8), "A040 HIT");
      EXPECT_TRUE(failures_.reports.empty());
    } else {
      ASSERT_FALSE(failures_.reports.empty());
      EXPECT_EQ(failures_.reports[0].sub_code, std::optional<int>(1010));
      EXPECT_EQ(failures_.reports[0].generic_code, kCodeRead);
    }
  }
}

// Where the system's cache holds the table in large pages, a walk reads
// its records ahead through the mapping, not the file: with reads of the
// file cut short past the 32 records the walk reads on its own, the match
// 41st in name order is still found, from the mapping's bytes.
TEST_F(TableTest, WalkReadsAheadThroughTheMappingWhereTheTableIsInLargePages) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
    names.push_back("A0" + std::to_string(10 + i / 2) + " " + std::to_string(i));
  names.push_back("A040 HIT");
  for (int i = 41; i < 200; ++i) names.push_back("C" + std::to_string(i));
  WriteTable(names);
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  area_.CloseAll();
  env_.EnterLargePages("FIDEEN03.dbf");
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  area_.SetContainsThreads(4);
  const uint64_t record_length =
      (std::filesystem::file_size("FIDEEN03.dbf") - HeaderLength(4)) / 200;
  env_.CutReads("FIDEEN03.dbf", HeaderLength(4) + 32 * record_length);
  EXPECT_TRUE(area_.LocateContains(1, "HIT"));
  EXPECT_EQ(area_.recno(), 41u);
  EXPECT_EQ(area_.FieldBytes(1).substr(0, 8), "A040 HIT");
  EXPECT_TRUE(failures_.reports.empty());
}

}  // namespace
}  // namespace tabrin::data
