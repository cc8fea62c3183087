// An index whose pages cannot be read is a damaged file: reported as
// "Corruption detected" for the index file, with Retry and Default. Default
// at the opening leaves no index in use; later it gives the move up.
#include <filesystem>

#include "data/ntx_format.h"
#include "data/tests/table_fixture.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

class DamagedIndexTest : public TableTest {
 protected:
  // 2000 players, their index built and the table closed again.
  void SetUp() override {
    for (int i = 0; i < 2000; ++i) names_.push_back("Player " + std::to_string(i * 7919 % 2000));
    OpenIndexed(names_);
    area_.CloseAll();
    good_ = ScopedTempDir::ReadFile("FIDEEN03.ntx");
    ASSERT_GT(good_.size(), 40u * ntx::kPageSize);
  }
  void Damage(std::string bytes) { ASSERT_TRUE(ScopedTempDir::WriteFile("FIDEEN03.ntx", bytes)); }
  std::string WithPageCount(size_t page, uint16_t count) const {
    std::string bytes = good_;
    ntx::Store16(reinterpret_cast<unsigned char*>(bytes.data()) + page * ntx::kPageSize, count);
    return bytes;
  }
  void ExpectCorruption(const FailureReport& r, const char* routine, Corruption why,
                        int tries = 0) {
    EXPECT_EQ(r.corruption, why);
    EXPECT_EQ(r.subsystem, std::optional<std::string>("DBFNTX"));
    EXPECT_EQ(r.generic_code, kCodeCorruption);
    EXPECT_EQ(r.description, std::optional<std::string>("Corruption detected"));
    EXPECT_EQ(r.sub_code, std::optional<int>(1012));
    EXPECT_EQ(r.file_name, "FIDEEN03.ntx");
    EXPECT_EQ(r.os_code, 0);
    EXPECT_TRUE(r.can_retry);
    EXPECT_TRUE(r.can_default);
    EXPECT_EQ(r.routine, routine);
    EXPECT_EQ(r.tries, tries);
  }

  std::vector<std::string> names_;
  std::string good_;
};

TEST_F(DamagedIndexTest, DamageFoundAtTheOpeningLeavesNoIndexAfterDefault) {
  struct Case {
    const char* what;
    std::string bytes;
    Corruption why;
  };
  std::string bad_root = good_;
  ntx::Store32(reinterpret_cast<unsigned char*>(bad_root.data()) + 4, 999999u * 1024);
  const size_t root = ntx::Load32(reinterpret_cast<const unsigned char*>(good_.data()) + 4) / 1024;
  const Case cases[] = {
      {"one byte short", good_.substr(0, good_.size() - 1), Corruption::kIndexFile},
      {"root outside the file", bad_root, Corruption::kIndexFile},
      {"root page that cannot be understood", WithPageCount(root, 0xFFFF), Corruption::kIndexFile},
      // Met by the go-to-top that opening the index makes.
      {"first leaf that cannot be understood", WithPageCount(1, 0xFFFF), Corruption::kIndexPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Damage(c.bytes);
    failures_.reports.clear();
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    EXPECT_FALSE(area_.AddIndex("FIDEEN03"));
    ASSERT_EQ(failures_.reports.size(), 1u);
    ExpectCorruption(failures_.reports[0], "INDEXADD", c.why);
    // Record order, and the seek finds no index.
    EXPECT_EQ(area_.index_order(), 0);
    EXPECT_EQ(area_.recno(), 1u);
    EXPECT_FALSE(area_.Seek("PLAYER"));
    ASSERT_EQ(failures_.reports.size(), 2u);
    EXPECT_EQ(failures_.reports[1].generic_code, kCodeNotIndexed);
    area_.CloseAll();
  }
}

TEST_F(DamagedIndexTest, RetryReadsTheFileAgain) {
  Damage(good_.substr(0, good_.size() - 1));
  testsupport::ScriptedFailures failures({Answer::kRetry, Answer::kRetry});
  WorkArea area(failures, testsupport::SystemEnv());
  ASSERT_TRUE(area.Use("FIDEEN03"));
  EXPECT_FALSE(area.AddIndex("FIDEEN03"));
  ASSERT_EQ(failures.reports.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    ExpectCorruption(failures.reports[i], "INDEXADD", Corruption::kIndexFile, i);
  }
}

TEST_F(DamagedIndexTest, DamageMetLaterGivesTheMoveUp) {
  // A leaf in the middle of the order.
  Damage(WithPageCount(30, 0xFFFF));
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  ASSERT_TRUE(failures_.reports.empty());
  EXPECT_EQ(Name(), "Player 0");

  int moves = 0;
  while (!area_.eof() && moves < 3000) {
    area_.Skip(1);
    ++moves;
  }
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectCorruption(failures_.reports[0], "SKIP", Corruption::kIndexPage);
  EXPECT_LT(moves, 2000);
  EXPECT_EQ(area_.recno(), 2001u);

  // The index stays in use; each move that meets the page says so.
  EXPECT_EQ(area_.index_order(), 1);
  area_.GoBottom();
  EXPECT_EQ(failures_.reports.size(), 1u);
  EXPECT_FALSE(area_.eof());
  // A name that lies in the damaged leaf.
  const auto* leaf = reinterpret_cast<const unsigned char*>(good_.data()) + 30 * ntx::kPageSize;
  const std::string in_leaf(reinterpret_cast<const char*>(leaf) + ntx::Load16(leaf + 2) + 8, 11);
  EXPECT_FALSE(area_.Seek(in_leaf));
  ASSERT_EQ(failures_.reports.size(), 2u);
  ExpectCorruption(failures_.reports[1], "SEEK", Corruption::kIndexPage);
  EXPECT_TRUE(area_.eof());
  EXPECT_FALSE(area_.LocateContains(1, "ER 19"));
  ASSERT_EQ(failures_.reports.size(), 3u);
  ExpectCorruption(failures_.reports[2], "LOCATE", Corruption::kIndexPage);
  EXPECT_TRUE(area_.eof());
}

TEST_F(DamagedIndexTest, IndexCutShortWhileInUse) {
  ASSERT_TRUE(area_.Use("FIDEEN03"));
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  std::error_code error;
  std::filesystem::resize_file("FIDEEN03.ntx", 10 * ntx::kPageSize, error);
  if (error) GTEST_SKIP() << "the system does not let an index held for exclusive use be cut";
  EXPECT_EQ(Name(), "Player 0");
  area_.GoBottom();
  ASSERT_EQ(failures_.reports.size(), 1u);
  ExpectCorruption(failures_.reports[0], "GOBOTTOM", Corruption::kIndexPage);
  // Given up, the move leaves the record where it was.
  EXPECT_FALSE(area_.eof());
  EXPECT_FALSE(area_.bof());
  EXPECT_EQ(Name(), "Player 0");
  area_.Skip(1);
  EXPECT_EQ(Name(), "Player 1");
}

}  // namespace
}  // namespace tabrin::data
