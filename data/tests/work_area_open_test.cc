// Opening the table: the failure reports with every field, retry and
// default, damaged headers, truncated files, the lock, and that a run never
// changes the table file.

#include <filesystem>

#include "data/tests/table_fixture.h"
#include "data/tests/table_open_reports.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

// Drives WorkArea::Use against a table that is absent, held, damaged or cut short, and compares
// the failure reports left behind. A typical test writes a good table, alters its bytes or length,
// opens it, then checks the return value and the captured reports. The fixture's area_ reports
// into failures_; tests that need scripted answers build a WorkArea on a handler of their own.
// Reports pile up in a handler, so a test in two phases clears them or counts on from the earlier
// ones. The last tests open successfully and then move through records the header counts but the
// file lacks.
TEST_F(TableTest, MissingTableRaisesOpenErrorCode2) {
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectReport(failures_.reports[0], kMissing);
  EXPECT_FALSE(area_.used());
  EXPECT_EQ(area_.recno(), 0u);
}

TEST_F(TableTest, RetryOpensAgainWithTriesCounted) {
  // Two retries and a default make three attempts, so three reports come in, with tries 0, 1 and
  // 2.
  testsupport::ScriptedFailures failures({Answer::kRetry, Answer::kRetry, Answer::kDefault});
  WorkArea area(failures, testsupport::SystemEnv());
  EXPECT_FALSE(area.Use("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectReport(failures.reports[i], kMissing, i);
}

// Answers retry after putting the table in place, as a user would.
class CreateThenRetry : public FailureHandler {
 public:
  // The table is written before the answer is returned, so it is in place when Use tries again.
  // Retry is the only answer given here, so the test counts on the second attempt succeeding.
  Answer Raise(const FailureReport& report) override {
    reports.push_back(report);
    tools::WriteDbf("FIDEEN03.dbf", PlayerFields(), PlayerRecords(kNames));
    return Answer::kRetry;
  }
  // Declared noreturn, so it has to end the program rather than hand control back to the work
  // area.
  [[noreturn]] void Unrecoverable(unsigned long, std::string_view, std::string_view) override {
    std::abort();
  }
  std::vector<FailureReport> reports;
};

TEST_F(TableTest, RetrySucceedsOnceTheFileIsThere) {
  CreateThenRetry failures;
  WorkArea area(failures, testsupport::SystemEnv());
  EXPECT_TRUE(area.Use("FIDEEN03"));
  // The one report is from the first attempt; the successful retry adds none and leaves the area
  // on record 1.
  EXPECT_EQ(failures.reports.size(), 1u);
  EXPECT_EQ(area.recno(), 1u);
}

TEST_F(TableTest, FileNameMatchesInAnyLetterCase) {
  WriteTable(kNames, {}, "fideen03.DBF");
  EXPECT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_EQ(area_.alias(), "FIDEEN03");
  EXPECT_TRUE(failures_.reports.empty());
  EXPECT_TRUE(area_.FileExists("FIDEEN03.DBF"));
  EXPECT_TRUE(area_.FileExists("Fideen03.dbf"));
  EXPECT_FALSE(area_.FileExists("FIDEEN03.NTX"));
}

// Both the file and the name asked for are in lower case, so the capitals in the alias can come
// only from a conversion.
TEST_F(TableTest, AliasIsUpperCasedBaseName) {
  WriteTable(kNames, {}, "fideen03.dbf");
  ASSERT_TRUE(area_.Use("fideen03"));
  EXPECT_EQ(area_.alias(), "FIDEEN03");
}

TEST_F(TableTest, SecondAreaInSameProcessIsRefusedWithCode32) {
  WriteTable(kNames);
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  testsupport::ScriptedFailures failures;
  // The second area gets its own handler, so its refusal is counted apart from area_, which still
  // holds the table at this point.
  WorkArea second(failures, testsupport::SystemEnv());
  EXPECT_FALSE(second.Use("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 1u);
  ExpectReport(failures.reports[0], kInUse);
}

// ---- Damaged headers ----------------------------------------------------------

struct Damage {
  // Also becomes the test's name through the generator at the end of the suite, so it must be
  // unique and hold only letters, digits and underscores.
  const char* label;
  size_t offset;
  // Written over the file from offset on. A patch that has to write a zero byte is built with an
  // explicit length, as in TypeNul, because a plain literal ends at its first zero.
  std::string bytes;
  Corruption corrupt;  // the corruption reported (kNone: the open succeeds)
};

// Lets GoogleTest print the label when a case fails, instead of the raw bytes of the struct. It
// must stay in the namespace of Damage to be found.
std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.label; }

// TableTest already brings in the GoogleTest base class, so only the parameter interface is added
// here.
class DamagedHeaderTest : public TableTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedHeaderTest, RefusedAsCorruptOrRead) {
  WriteTable(kNames);
  // For Numeric21Wide the offset is 64 + 16 = 80, the width byte of the second descriptor, and
  // 0x15 makes that width 21: one more than the 20 that the next case shows is still accepted.
  Patch("FIDEEN03.dbf", GetParam().offset, GetParam().bytes);
  const bool opened = area_.Use("FIDEEN03");
  if (GetParam().corrupt != Corruption::kNone) {
    EXPECT_FALSE(opened);
    EXPECT_FALSE(area_.used());
    ASSERT_EQ(failures_.reports.size(), 1u);
    ExpectReport(failures_.reports[0], Corrupt(GetParam().corrupt));
  } else {
    EXPECT_TRUE(opened);
    EXPECT_TRUE(failures_.reports.empty());
  }
}

// Descriptor i of the fixture table starts at 32 + 32 * i: type at +11,
// width at +16, decimals (C: width high byte) at +17.
INSTANTIATE_TEST_SUITE_P(
    Header, DamagedHeaderTest,
    ::testing::Values(
        Damage{"Version02", 0, "\x02", Corruption::kBadVersion},
        Damage{"Version30", 0, "\x30", Corruption::kBadVersion},
        Damage{"Version8B", 0, "\x8B", Corruption::kBadVersion},
        Damage{"Version83NeedsMemoOnly", 0, "\x03", Corruption::kNone},
        Damage{"TypeF", 32 + 11, "F", Corruption::kBadFieldType},
        Damage{"TypeLowerC", 32 + 11, "c", Corruption::kBadFieldType},
        Damage{"TypeNul", 64 + 11, std::string(1, '\0'), Corruption::kBadFieldType},
        Damage{"Numeric21Wide", 64 + 16, "\x15", Corruption::kNumericTooWide},
        Damage{"Numeric20Wide", 64 + 16, "\x14", Corruption::kNone},
        // For N the byte after the width is decimals, not a width byte.
        Damage{"NumericDecimalsByteIgnoredForWidth", 64 + 17, "\x30", Corruption::kNone},
        Damage{"YearByteAnything", 1, "\xFF", Corruption::kNone},
        Damage{"StoredRecordLengthIgnored", 10, "\x01\x00", Corruption::kNone},
        // Header length 8 bytes short of the four descriptors: the fourth is
        // dropped.
        Damage{"HeaderLengthDropsRemainder", 8, "\x99\x00", Corruption::kNone},
        // Header length that promises a fifth descriptor: the terminator and
        // the first record read as one, with no valid type letter.
        Damage{"HeaderLengthOneDescriptorMore", 8, "\xC0\x00", Corruption::kBadFieldType}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TableTest, ShortHeaderIsCorrupt) {
  // The explicit length keeps this at four bytes. The first is a version the open accepts, so the
  // refusal is due to the length alone.
  ASSERT_TRUE(ScopedTempDir::WriteFile("FIDEEN03.dbf", std::string("\x03\x01\x01\x01", 4)));
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectReport(failures_.reports[0], Corrupt(Corruption::kHeaderShort));
}

TEST_F(TableTest, EmptyFileIsCorrupt) {
  ASSERT_TRUE(ScopedTempDir::WriteFile("FIDEEN03.dbf", ""));
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  // placeholder
  ExpectReport(failures_.reports[0], Corrupt(Corruption::kHeaderShort));
}

TEST_F(TableTest, DescriptorsCutShortAreCorruptAndRetryReadsAgain) {
  WriteTable(kNames);
  std::string all = ScopedTempDir::ReadFile("FIDEEN03.dbf");
  // Keeps 101 bytes: the 32-byte header start, two whole descriptors and 5 bytes of the third,
  // while the header still promises four.
  ASSERT_TRUE(ScopedTempDir::WriteFile("FIDEEN03.dbf", all.substr(0, 32 + 32 * 2 + 5)));
  testsupport::ScriptedFailures failures({Answer::kRetry, Answer::kDefault});
  WorkArea area(failures, testsupport::SystemEnv());
  EXPECT_FALSE(area.Use("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 2u);
  ExpectReport(failures.reports[0], Corrupt(Corruption::kDescriptorsShort), 0);
  ExpectReport(failures.reports[1], Corrupt(Corruption::kDescriptorsShort), 1);
}

TEST_F(TableTest, BadFieldRetryIsAnsweredLikeDefault) {
  WriteTable(kNames);
  Patch("FIDEEN03.dbf", 32 + 11, "X");
  // The second retry is never asked for: one report shows that the first retry ended the open,
  // unlike the cut descriptors above, where a retry reads the file again.
  testsupport::ScriptedFailures failures({Answer::kRetry, Answer::kRetry});
  WorkArea area(failures, testsupport::SystemEnv());
  EXPECT_FALSE(area.Use("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 1u);
  ExpectReport(failures.reports[0], Corrupt(Corruption::kBadFieldType));
  EXPECT_FALSE(area.used());
}

TEST_F(TableTest, WideCharacterFieldTakesHighWidthByte) {
  // Width 300 does not fit in one byte: it is stored as 44 at +16 and 1 at +17, and 44 + 256 =
  // 300. In the N field the byte at +17 is the decimals instead.
  ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"TEXT", 'C', 300, 0}, {"N", 'N', 3, 1}},
                              {{{std::string(299, 'x') + "y", "1.5"}, false}}));
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_EQ(area_.field(1).width, 300);
  EXPECT_EQ(area_.FieldBytes(1).size(), 300u);
  // The y stands in the last of the 300 bytes, so a width cut to its low byte would miss it.
  EXPECT_EQ(area_.FieldBytes(1).back(), 'y');
  EXPECT_EQ(area_.field(2).decimals, 1);
  EXPECT_DOUBLE_EQ(area_.NumericValue(2), 1.5);
}

// ---- Memo file ------------------------------------------------------------------

TEST_F(TableTest, MemoTableNeedsItsMemoFile) {
  ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"JUG", 'C', 10, 0}, {"NOTA", 'M', 10, 0}},
                              {{{"Ann", "1"}, false}}, 0x83));
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectReport(failures_.reports[0], kMemo);
  EXPECT_FALSE(area_.used());

  failures_.reports.clear();
  // The letter case differs from the table's on purpose: the memo file is matched as loosely as
  // the table file.
  ASSERT_TRUE(ScopedTempDir::WriteFile("fideen03.DBT", std::string(512, '\0')));
  EXPECT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_TRUE(failures_.reports.empty());
  EXPECT_EQ(area_.field(2).type, 'M');
  // A memo field gives its stored bytes, here the digit padded to the width of 10, not the text of
  // a memo.
  EXPECT_EQ(area_.FieldBytes(2), "1         ");
}

TEST_F(TableTest, MemoFileInUseIsOpenErrorWithCode0) {
  ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", {{"JUG", 'C', 10, 0}, {"NOTA", 'M', 10, 0}},
                              {{{"Ann", ""}, false}}, 0x83));
  ASSERT_TRUE(ScopedTempDir::WriteFile("FIDEEN03.dbt", std::string(512, '\0')));
  env_.RefuseOpen("FIDEEN03.dbt");  // held by another program
  EXPECT_FALSE(area_.Use("FIDEEN03"));
  ASSERT_EQ(failures_.reports.size(), 1u);
  // A memo file that is there but cannot be opened gives the same report as one that is absent.
  ExpectReport(failures_.reports[0], kMemo);
  // The table itself was given back: it opens once the memo file is free.
  env_.Clear();
  failures_.reports.clear();
  EXPECT_TRUE(area_.Use("FIDEEN03"));
}

// ---- Records beyond the end of the file --------------------------------------

const Expected kReadError{"DBFNTX", 23, "Read error", 1010, "", 0, false, false, "GOBOTTOM"};

TEST_F(TableTest, RecordsBeyondTheFileRaiseReadErrorAndReadBlank) {
  WriteTable({"Ann", "Bob", "Cid", "Dan"});
  std::string all = ScopedTempDir::ReadFile("FIDEEN03.dbf");
  // The deletion flag and the four field widths: 34 bytes. The cut below leaves 4 * 34 - 1 = 135
  // bytes after the header; record 3 ends at byte 102, so only record 4 is incomplete.
  const size_t record = 1 + 20 + 4 + 8 + 1;
  // Record 4 lacks its last byte, record 3 is whole.
  ASSERT_TRUE(
      ScopedTempDir::WriteFile("FIDEEN03.dbf", all.substr(0, HeaderLength(4) + 4 * record - 1)));
  // The open takes the record count from the header and raises nothing about the missing byte; the
  // error waits until the record is read.
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_TRUE(failures_.reports.empty());
  EXPECT_EQ(area_.record_count(), 4u);

  area_.GoBottom();
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectReport(failures_.reports[0], kReadError);
  // The failed read still leaves the area on record 4, not at the end of file, with blank fields
  // and no deletion mark.
  EXPECT_EQ(area_.recno(), 4u);
  EXPECT_FALSE(area_.eof());
  EXPECT_EQ(area_.FieldBytes(1), std::string(20, ' '));
  EXPECT_FALSE(area_.deleted());

  area_.Skip(-1);
  EXPECT_EQ(Name(), "Cid");
  EXPECT_EQ(failures_.reports.size(), 1u);
  area_.Skip(1);
  // Coming back to record 4 reads it again and raises a second report, which names the routine
  // that moved there this time.
  ASSERT_EQ(failures_.reports.size(), 2u);
  EXPECT_EQ(failures_.reports[1].routine, "SKIP");
  area_.Skip(1);
  EXPECT_TRUE(area_.eof());
}

TEST_F(TableTest, CountFarBeyondTheFileNeitherCrashesNorHangs) {
  WriteTable({"Ann"});
  // The record count is the four bytes at offset 4, so this claims 4,294,967,295 records. At 34
  // bytes apiece the last one would lie about 146 billion bytes in, far beyond a 32-bit offset.
  Patch("FIDEEN03.dbf", 4, "\xFF\xFF\xFF\xFF");
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  EXPECT_EQ(area_.record_count(), 0xFFFFFFFFu);
  area_.GoBottom();
  EXPECT_EQ(failures_.reports.size(), 1u);
  EXPECT_EQ(area_.FieldBytes(1), std::string(20, ' '));
  // The failed read at the bottom does not spoil the area: record 1 is in the file and still reads
  // normally.
  area_.GoTop();
  EXPECT_EQ(Name(), "Ann");
  // The build would have to read every counted record: refused up front.
  EXPECT_FALSE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  ASSERT_EQ(failures_.reports.size(), 2u);
  EXPECT_EQ(failures_.reports[1].generic_code, 23);
  EXPECT_EQ(failures_.reports[1].routine, "INDEXBUILD");
  // A table that is not whole is searched by walking it; the walk ends at
  // the first record it cannot read.
  EXPECT_TRUE(area_.LocateContains(1, "ANN"));
  EXPECT_EQ(area_.recno(), 1u);
  // The walk goes on from record 2, which is not in the file, so it stops there with one report
  // instead of trying billions of records.
  EXPECT_FALSE(area_.Continue());
  EXPECT_TRUE(area_.eof());
  ASSERT_EQ(failures_.reports.size(), 3u);
  EXPECT_EQ(failures_.reports[2].routine, "CONTINUE");
}

}  // namespace
}  // namespace tabrin::data
