// The index side: add, build and clear the name index, the seek, and their
// failure reports.

#include <filesystem>

#include "data/ntx_build.h"
#include "data/ntx_format.h"
#include "data/tests/table_fixture.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

// Records: 1 smith, 2 SMITH, 3 Smirnov, 4 adams, 5 Ñandu, 6 ñandu, 7 smith.
// Upper-cased: SMITH SMITH SMIRNOV ADAMS Ñ.. ñ.. SMITH (Ñ = 0xA5, ñ = 0xA4
// in the console's code page; only a-z change case).
const std::vector<std::string> kNames = {"smith",
                                         "SMITH",
                                         "Smirnov",
                                         "adams",
                                         "\xA5"
                                         "andu",
                                         "\xA4"
                                         "andu",
                                         "smith"};

// The file is written as FIDEEN03.ntx but asked for as FIDEEN03.NTX, so the existence check has to
// disregard letter case. The build also puts its index in force and moves to the first name:
// record 4, adams, not record 1.
TEST_F(TableTest, BuildWritesIndexAndGoesToFirstName) {
  OpenTable(kNames);
  EXPECT_FALSE(area_.FileExists("FIDEEN03.NTX"));
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  EXPECT_TRUE(area_.FileExists("FIDEEN03.NTX"));
  // At least two 1024-byte pages: the header and one page of entries.
  EXPECT_GE(std::filesystem::file_size("FIDEEN03.ntx"), 2048u);
  EXPECT_EQ(area_.index_order(), 1);
  EXPECT_EQ(area_.index_key(), "UPPER(JUG)");
  EXPECT_EQ(area_.recno(), 4u);
  EXPECT_FALSE(area_.eof());
  EXPECT_FALSE(area_.bof());
  EXPECT_FALSE(area_.found());
}

// Collects record numbers in whatever order is in force, index or record order. GoTop and Skip
// pass over deleted records, so these are missing from the result. The area is left at end of
// file, so a test that needs a current record must move again afterwards.
std::vector<uint32_t> WalkOrder(WorkArea& area) {
  std::vector<uint32_t> order;
  for (area.GoTop(); !area.eof(); area.Skip(1)) order.push_back(area.recno());
  return order;
}

// With signed bytes 0xA4 and 0xA5 would be negative and sort before ADAMS; the expected order
// holds only if keys compare as unsigned. The three equal SMITH keys fall back to record number:
// 1, 2, 7.
TEST_F(TableTest, NameOrderIsUnsignedBytesThenRecordNumber) {
  OpenIndexed(kNames);
  // ADAMS, SMIRNOV, SMITH x3 by record number, then 0xA4 before 0xA5.
  EXPECT_EQ(WalkOrder(area_), (std::vector<uint32_t>{4, 3, 1, 2, 7, 6, 5}));
}

TEST_F(TableTest, AddIndexReusesFileAndClearReturnsToRecordOrder) {
  OpenIndexed(kNames);
  area_.CloseAll();
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_EQ(area_.index_order(), 0);
  // Clearing when no index is in force is allowed and raises no report, as the check at the end of
  // the test confirms.
  area_.ClearIndexList();
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  EXPECT_EQ(area_.recno(), 4u);
  EXPECT_EQ(WalkOrder(area_), (std::vector<uint32_t>{4, 3, 1, 2, 7, 6, 5}));
  // Lands on record 1, the first of the three SMITH entries, which is third in name order. After
  // the clear, Skip(1) leads to record 2 by number.
  area_.Seek("SMIT");
  area_.ClearIndexList();
  EXPECT_EQ(area_.index_order(), 0);
  EXPECT_EQ(area_.recno(), 1u);  // the record stays, the order changes
  area_.Skip(1);
  EXPECT_EQ(area_.recno(), 2u);
  EXPECT_TRUE(failures_.reports.empty());
}

// An index is not compared with the table it is added to. The entries kept from the first table
// are AMY to 2, BOB to 3 and ZED to 1, while the records are now 1 Cy, 2 Ed, 3 Al (deleted) and 4
// Di.
TEST_F(TableTest, IndexFromAnotherTableIsUsedAsItStands) {
  OpenIndexed({"Zed", "Amy", "Bob"});  // name order 2, 3, 1
  area_.CloseAll();
  WriteTable({"Cy", "Ed", "Al", "Di"}, {3});
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  EXPECT_TRUE(failures_.reports.empty());
  // The old entries, as they stand; record 4 has no entry, record 3 is
  // deleted now.
  EXPECT_EQ(WalkOrder(area_), (std::vector<uint32_t>{2, 1}));
  // Seek compares the keys stored in the index, not the names in the table: AMY is matched in its
  // entry, which leads to record 2, now Ed.
  EXPECT_TRUE(area_.Seek("AMY"));
  EXPECT_EQ(Name(), "Ed");
  // The contains search must follow the same order as a walk.
  EXPECT_TRUE(area_.LocateContains(1, "Y"));
  // The text is looked for in the records themselves: Ed, first in the walk, has no Y, and Cy in
  // record 1 has one. Nothing follows it in the index, so Continue fails.
  EXPECT_EQ(area_.recno(), 1u);
  EXPECT_FALSE(area_.Continue());
}

// Moves treat an entry beyond the record count like a deleted record, in both directions: GoBottom
// steps back over DI and CY to record 2. Seek meets the key CY but, as its record 3 does not
// exist, goes on and ends at end of file. None of this counts as damage, so nothing is reported.
TEST_F(TableTest, EntriesOutsideTheRecordRangeArePassedOver) {
  OpenIndexed({"Amy", "Bob", "Cy", "Di"});
  area_.CloseAll();
  WriteTable({"Amy", "Bob"});  // entries 3 and 4 now point past the count
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  EXPECT_EQ(WalkOrder(area_), (std::vector<uint32_t>{1, 2}));
  area_.GoBottom();
  EXPECT_EQ(area_.recno(), 2u);
  EXPECT_FALSE(area_.Seek("CY"));
  EXPECT_TRUE(area_.eof());
  EXPECT_TRUE(failures_.reports.empty());
}

// ---- Seek ------------------------------------------------------------------------

struct SeekCase {
  // Also used as the name of the test instance, so it must be unique and made of letters and
  // digits.
  const char* label;
  std::string text;
  std::set<uint32_t> deleted;
  bool found;
  // The record expected after the seek; for a failed one it is 8, one past the seven records of
  // kNames.
  uint32_t recno;
};

// Lets a failing test print the label instead of the raw members, whose text may hold bytes
// outside ASCII.
std::ostream& operator<<(std::ostream& os, const SeekCase& c) { return os << c.label; }

class SeekTest : public TableTest, public ::testing::WithParamInterface<SeekCase> {};

// GoBottom first puts the area somewhere else, so the outcome cannot come from the record already
// being current. A failed seek sets eof but not bof, since the table has records.
TEST_P(SeekTest, FindsFirstVisibleEntryWithPrefix) {
  const SeekCase& c = GetParam();
  OpenIndexed(kNames, c.deleted);
  area_.GoBottom();
  EXPECT_EQ(area_.Seek(c.text), c.found);
  EXPECT_EQ(area_.found(), c.found);
  EXPECT_EQ(area_.recno(), c.recno);
  EXPECT_EQ(area_.eof(), !c.found);
  EXPECT_FALSE(area_.bof());
  EXPECT_TRUE(failures_.reports.empty());
}

// Keys are 20 bytes wide, padded with blanks. In CutToKeyLength, SMITH and 15 blanks fill the key,
// so XYZ is dropped and record 1 matches; in LongerThanKeyButDiffers the Q is the 20th byte, still
// compared, and nothing matches. SMIU would fall between SMITH and the 0xA4 name, but the seek
// does not stay on the next entry: it goes to record 8. The search text is not upper-cased, so
// smith finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Seek, SeekTest,
    ::testing::Values(
        SeekCase{"Prefix", "SMI", {}, true, 3}, SeekCase{"WholeName", "SMITH", {}, true, 1},
        SeekCase{"EqualNamesLowestRecno", "SMITH ", {}, true, 1},
        SeekCase{"DeletedFirstMatchSkipped", "SMITH", {1}, true, 2},
        SeekCase{"AllMatchesDeleted", "SMITH", {1, 2, 7}, false, 8},
        SeekCase{"PrefixNotStoppingPastMatches", "SMIT", {1, 2, 7}, false, 8},
        SeekCase{"NoSoftSeek", "SMIU", {}, false, 8},
        SeekCase{"BeforeEverything", "A", {}, true, 4},
        SeekCase{"LowerCaseNeverMatches", "smith", {}, false, 8},
        SeekCase{"UpperEnyeMatchesUpper",
                 "\xA5"
                 "ANDU",
                 {},
                 true,
                 5},
        SeekCase{"LowerEnyeMatchesOnlyLower",
                 "\xA4"
                 "ANDU",
                 {},
                 true,
                 6},
        SeekCase{"LowerEnyeAloneDeleted", "\xA4", {6}, false, 8},
        SeekCase{"CutToKeyLength", "SMITH" + std::string(15, ' ') + "XYZ", {}, true, 1},
        SeekCase{"LongerThanKeyButDiffers", "SMITH" + std::string(14, ' ') + "Q", {}, false, 8}),
    [](const auto& info) { return std::string(info.param.label); });

// Empty text acts as a move to the top that counts as a match. Record 4, the first name, is
// deleted, so the top is record 3.
TEST_F(TableTest, SeekEmptyTextGoesTopAndReportsFound) {
  OpenIndexed(kNames, {4});
  area_.GoBottom();
  EXPECT_TRUE(area_.Seek(""));
  EXPECT_TRUE(area_.found());
  EXPECT_EQ(area_.recno(), 3u);
  EXPECT_FALSE(area_.eof());
}

// With no records the end-of-file record is number 1, and bof is set together with eof, unlike a
// failed seek on a table that has records.
TEST_F(TableTest, FailedSeekOnEmptyTableSetsBof) {
  OpenIndexed({});
  EXPECT_FALSE(area_.Seek("X"));
  EXPECT_TRUE(area_.eof());
  EXPECT_TRUE(area_.bof());
  EXPECT_EQ(area_.recno(), 1u);
}

TEST_F(TableTest, SkipAfterSeekFollowsNameOrder) {
  OpenIndexed(kNames);
  ASSERT_TRUE(area_.Seek("SMITH"));
  area_.Skip(1);
  EXPECT_EQ(area_.recno(), 2u);
  // Back from record 2 to 1, then past the first SMITH to SMIRNOV in record 3.
  area_.Skip(-1);
  area_.Skip(-1);
  EXPECT_EQ(area_.recno(), 3u);
  ASSERT_FALSE(area_.Seek("Q"));
  area_.Skip(-1);
  EXPECT_EQ(area_.recno(), 5u);  // the last name, from the end-of-file record
}

// ---- Failure reports -----------------------------------------------------------

void ExpectIndexReport(const FailureReport& r, const char* subsystem, int code, const char* text,
                       int sub_code, const char* file, bool retry, bool can_default,
                       const char* routine, const char* operation) {
  // Severity, system code and arguments are fixed here because they are the same in each report
  // these tests expect; even the refused open carries system code 0.
  EXPECT_EQ(r.severity, 2);
  EXPECT_EQ(r.subsystem, std::optional<std::string>(subsystem));
  EXPECT_EQ(r.generic_code, code);
  EXPECT_EQ(r.description, std::optional<std::string>(text));
  EXPECT_EQ(r.sub_code, std::optional<int>(sub_code));
  EXPECT_EQ(r.file_name, file);
  EXPECT_EQ(r.os_code, 0);
  EXPECT_EQ(r.can_retry, retry);
  EXPECT_EQ(r.can_default, can_default);
  EXPECT_EQ(r.routine, routine);
  EXPECT_EQ(r.operation, operation);
  EXPECT_TRUE(r.args.empty());
}

// The first answer, retry, makes AddIndex try the open again; the second, default, makes it give
// up and return false. That gives two reports equal but for tries, which counts 0 and then 1. The
// area keeps its record order and its current record, 7.
TEST_F(TableTest, IndexThatCannotBeOpenedRaisesAnOpenErrorWithRetry) {
  OpenIndexed(kNames);
  // The table is opened for exclusive use, so area_ must let go of it before the second area can
  // open it.
  area_.CloseAll();
  env_.RefuseOpen("FIDEEN03.ntx");  // held by another program
  testsupport::ScriptedFailures failures({Answer::kRetry, Answer::kDefault});
  WorkArea area(failures, env_);
  ASSERT_TRUE(area.Use("FIDEEN03"));
  area.GoBottom();
  EXPECT_FALSE(area.AddIndex("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    ExpectIndexReport(failures.reports[i], "DBFNTX", 21, "Open error", 1003, "FIDEEN03.ntx", true,
                      true, "INDEXADD", "");
    EXPECT_EQ(failures.reports[i].tries, i);
  }
  EXPECT_EQ(area.index_order(), 0);
  EXPECT_EQ(area.recno(), 7u);
  // No index: seek raises "Workarea not indexed" and leaves the record.
  EXPECT_FALSE(area.Seek("SMITH"));
  ASSERT_EQ(failures.reports.size(), 3u);
  ExpectIndexReport(failures.reports[2], "DBFNTX", 36, "Workarea not indexed", 1020, "", false,
                    true, "SEEK", "");
  EXPECT_EQ(area.recno(), 7u);
  EXPECT_FALSE(area.found());
}

// Three files that cannot serve as an index: an empty one, one too short for a header page, and
// one page whose key expression, placed at byte 22, is LEFT(JUG, 3). Unlike a refused open, these
// make AddIndex return false without a report.
TEST_F(TableTest, UnusableIndexFilesFailSilently) {
  OpenTable(kNames);
  for (const std::string& bytes : {std::string(), std::string(100, '\0'), [] {
                                     std::string h(1024, '\0');
                                     h[0] = 15;
                                     h[14] = 20;
                                     std::string expr = "LEFT(JUG, 3)";
                                     h.replace(22, expr.size(), expr);
                                     return h;
                                   }()}) {
    ASSERT_TRUE(ScopedTempDir::WriteFile("fideen03.NTX", bytes));
    // Moves off the first record, so that the check for record 7 shows a failed add does not move
    // the area.
    area_.GoBottom();
    EXPECT_FALSE(area_.AddIndex("FIDEEN03"));
    EXPECT_EQ(area_.index_order(), 0);
    EXPECT_EQ(area_.recno(), 7u);
  }
  EXPECT_TRUE(failures_.reports.empty());
}

// Each step gets a fresh area and its own failure list, so exactly one report belongs to it. These
// reports carry the step's name as both routine and operation, whereas the DBFNTX ones leave the
// operation empty.
TEST_F(TableTest, EveryIndexStepWithoutATableRaisesWorkareaNotInUseNamingTheStep) {
  struct Step {
    std::function<void(WorkArea&)> run;
    const char* name;
  };
  const Step steps[] = {
      {[](WorkArea& a) { a.ClearIndexList(); }, "INDEXCLEAR"},
      {[](WorkArea& a) { a.AddIndex("FIDEEN03"); }, "INDEXADD"},
      {[](WorkArea& a) { a.BuildIndex("FIDEEN03", "UPPER(JUG)"); }, "INDEXBUILD"},
  };
  for (const Step& step : steps) {
    testsupport::ScriptedFailures failures;
    WorkArea area(failures, testsupport::SystemEnv());
    step.run(area);
    ASSERT_EQ(failures.reports.size(), 1u) << step.name;
    ExpectIndexReport(failures.reports[0], "DBCMD", 35, "Workarea not in use", 2001, "", false,
                      false, step.name, step.name);
    EXPECT_FALSE(area.used());
  }
  // The build step must stop before it creates a file.
  EXPECT_FALSE(area_.FileExists("FIDEEN03.ntx"));
}

// UPPER(JUG) takes its width from the field, here 0. The build is refused with a report that
// offers neither retry nor default, and it leaves no file and no order behind.
TEST_F(TableTest, ZeroWidthKeyRaisesADataWidthError) {
  ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"ELO", 'N', 4, 0}, {"JUG", 'C', 0, 0}},
                              {{{"2700", ""}, false}}));
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_FALSE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectIndexReport(failures_.reports[0], "DBFNTX", 34, "Data width error", 1026, "", false, false,
                    "INDEXBUILD", "");
  EXPECT_EQ(area_.index_order(), 0);
  EXPECT_FALSE(area_.FileExists("FIDEEN03.ntx"));
}

// In record 3 the 256th byte is already an A, so its key sorts before the 256 B's of records 1 and
// 2. What sets those two apart, z and a, is byte 257, outside the key.
TEST_F(TableTest, KeyOfWideFieldIsCutTo256) {
  ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"JUG", 'C', 300, 0}},
                              {{{std::string(256, 'b') + "z"}, false},
                               {{std::string(256, 'b') + "a"}, false},
                               {{std::string(255, 'b') + "a"}, false}}));
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  // Records 1 and 2 have equal keys (the first 256 bytes): record order.
  EXPECT_EQ(WalkOrder(area_), (std::vector<uint32_t>{3, 1, 2}));
  // The 257-byte text is cut to 256 as well, so it matches record 1 although that name goes on
  // with z.
  EXPECT_TRUE(area_.Seek(std::string(256, 'B') + "A"));
  EXPECT_EQ(area_.recno(), 1u);
}

// A directory of that name makes the creation fail. BuildIndex returns false without a report, and
// the area stays in record order on record 7.
TEST_F(TableTest, BuildThatCannotCreateItsFileLeavesNoIndex) {
  OpenTable(kNames);
  ASSERT_TRUE(std::filesystem::create_directory("FIDEEN03.ntx"));  // in the way of the file
  area_.GoBottom();
  EXPECT_FALSE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  EXPECT_TRUE(failures_.reports.empty());
  EXPECT_EQ(area_.index_order(), 0);
  EXPECT_EQ(area_.recno(), 7u);
}

// The existing file is found despite its different letter case and rewritten under its own name:
// it grows beyond the 3 bytes of "old".
TEST_F(TableTest, BuildReplacesAnIndexOfAnyLetterCase) {
  OpenTable(kNames);
  ASSERT_TRUE(ScopedTempDir::WriteFile("fideen03.NTX", "old"));
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  EXPECT_GT(std::filesystem::file_size("fideen03.NTX"), 3u);
  EXPECT_EQ(area_.recno(), 4u);
}

// Without UPPER the keys keep their case, and B (0x42) sorts before a (0x61) and b (0x62). The
// contains search upper-cases the names whatever the index key is, so B is found in record 2 and
// then in record 1, which holds b.
TEST_F(TableTest, BuildOnPlainFieldKeepsCase) {
  OpenTable({"b", "B", "a"});
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "JUG"));
  EXPECT_EQ(WalkOrder(area_), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_TRUE(area_.LocateContains(1, "B"));
  EXPECT_EQ(area_.recno(), 2u);
  EXPECT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 1u);
}

}  // namespace
}  // namespace tabrin::data
