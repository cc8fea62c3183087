// The seam's files on every system: a pending file patched, read back and
// committed, files removed, and the leftovers and exclusive use of a table
// in another directory (what the importer does beside the program's own
// index build).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/env.h"
#include "data/file_names.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

// gtest builds a new fixture for each test, so each one starts in an empty directory of its own.
// That directory is also the current one, which is why the tests can use bare names such as P.dbf.
class PendingFileTest : public ::testing::Test {
 protected:
  // A failed creation is recorded here with its system code but does not stop the test, so callers
  // still check the result for null before using it.
  static std::unique_ptr<PendingFile> Create(const std::string& final_path) {
    Status status;
    auto pending = testsupport::SystemEnv().CreatePending(final_path, &status);
    EXPECT_TRUE(status.ok()) << status.system_code();
    return pending;
  }
  // Counts names directly in the directory, without descending. Dot-names are counted too, so a
  // pending file left under its hidden name shows up; the empty braces are the end iterator.
  static size_t Entries(const std::string& dir = ".") {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
  }
  ScopedTempDir dir_;
};

TEST_F(PendingFileTest, WriteAtPatchesWhatWasAppended) {
  auto pending = Create("P.dbf");
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->final_path(), "P.dbf");
  ASSERT_EQ(pending->Append("hello ", 6), Status::Code::kOk);
  ASSERT_EQ(pending->Append("world", 5), Status::Code::kOk);
  ASSERT_EQ(pending->WriteAt(0, "J", 1), Status::Code::kOk);
  // Flushed, then patched again: Commit puts the patch on disk too.
  ASSERT_EQ(pending->Flush(), Status::Code::kOk);
  // The 11 bytes are now "Jello world": offset 6 is the w and offset 10 the d, so a one-byte patch
  // there ends exactly at the end and is still allowed.
  ASSERT_EQ(pending->WriteAt(6, "W", 1), Status::Code::kOk);
  ASSERT_EQ(pending->WriteAt(10, "D", 1), Status::Code::kOk);  // the last byte
  // A patch does not move the end: the next append follows the last one.
  ASSERT_EQ(pending->Append("!", 1), Status::Code::kOk);
  ASSERT_EQ(pending->Commit(), Status::Code::kOk);
  EXPECT_EQ(ScopedTempDir::ReadFile("P.dbf"), "Jello WorlD!");
}

TEST_F(PendingFileTest, WriteAtPastWhatWasAppendedFailsAndLeavesNothing) {
  // Five bytes are appended before each case, so a patch fits only if offset plus size is at most
  // 5. The first case reaches 4 + 2 = 6. In the last, UINT64_MAX + 1 wraps to 0, so a bounds check
  // that merely added the two would accept it.
  const struct {
    const char* name;
    uint64_t offset;
    size_t size;
  } cases[] = {{"reaching one byte past the end", 4, 2},
               {"starting at the end", 5, 1},
               {"far beyond the end", uint64_t{1} << 40, 1},
               {"at the last offset", UINT64_MAX, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pending = Create("P.dbf");
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(pending->Append("abcde", 5), Status::Code::kOk);
    EXPECT_EQ(pending->WriteAt(c.offset, "xy", c.size), Status::Code::kIoError);
    // The failure sticks: a plain append that would otherwise succeed is refused, and so is the
    // commit, so a half-patched file cannot get its final name.
    EXPECT_EQ(pending->Append("f", 1), Status::Code::kIoError);
    EXPECT_EQ(pending->Commit(), Status::Code::kIoError);
    // The pending file has to be destroyed before the count, which then expects neither a final
    // nor a hidden name.
    pending.reset();
    EXPECT_EQ(Entries(), 0u);
  }
}

TEST_F(PendingFileTest, ReadBackSeesTheBytesBeforeTheyHaveAName) {
  auto pending = Create("T.dbf");
  ASSERT_NE(pending, nullptr);
  const std::string bytes = std::string(70000, 'r') + "end";
  ASSERT_EQ(pending->Append(bytes.data(), bytes.size()), Status::Code::kOk);
  auto view = pending->ReadBack();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->read_only());
  EXPECT_EQ(view->Size(), std::optional<uint64_t>(bytes.size()));
  std::string got(bytes.size(), '\0');
  ASSERT_TRUE(view->ReadExactly(0, got.data(), got.size()));
  EXPECT_EQ(got, bytes);
  // The same file: a patch made after the view was taken reads through it.
  ASSERT_EQ(pending->WriteAt(1, "P", 1), Status::Code::kOk);
  char patched = 0;
  ASSERT_TRUE(view->ReadExactly(1, &patched, 1));
  EXPECT_EQ(patched, 'P');
  {
    // The mapping gets its own scope so that it is gone before the view is released and the file
    // committed.
    auto map = view->Map();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), bytes.size());
    EXPECT_EQ(std::string(map->data() + map->size() - 3, 3), "end");
    EXPECT_EQ(map->data()[1], 'P');
  }
  EXPECT_FALSE(std::filesystem::exists("T.dbf"));
  // Commit returns kInUse while a view is alive, so the view has to go first.
  view.reset();
  ASSERT_EQ(pending->Commit(), Status::Code::kOk);
  EXPECT_EQ(ScopedTempDir::ReadFile("T.dbf").size(), bytes.size());
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(PendingFileTest, CommitWhileAViewLivesIsRefusedAndLeavesNothing) {
  ASSERT_TRUE(ScopedTempDir::WriteFile("T.dbf", "old"));
  auto pending = Create("T.dbf");
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending->Append("new", 3), Status::Code::kOk);
  auto view = pending->ReadBack();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(pending->Commit(), Status::Code::kInUse);
  // The view is dropped before the pending file it was taken from. The refused commit must leave
  // the old T.dbf untouched and no second name beside it.
  view.reset();
  pending.reset();
  EXPECT_EQ(ScopedTempDir::ReadFile("T.dbf"), "old");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(PendingFileTest, RemoveFileRemovesAndTakesAnAbsentFileAsGone) {
  std::filesystem::create_directory("DIR");
  ASSERT_TRUE(ScopedTempDir::WriteFile("DIR/FIDEEN03.ntx", "index"));
  EXPECT_TRUE(testsupport::SystemEnv().RemoveFile("DIR/FIDEEN03.ntx").ok());
  EXPECT_FALSE(std::filesystem::exists("DIR/FIDEEN03.ntx"));
  EXPECT_TRUE(testsupport::SystemEnv().RemoveFile("DIR/FIDEEN03.ntx").ok());
  // A missing directory counts as an absent file too, not as an error.
  EXPECT_TRUE(testsupport::SystemEnv().RemoveFile("NODIR/FIDEEN03.ntx").ok());
}

// The importer's two final names, in the directory it was given.
TEST_F(PendingFileTest, LeftoversOfATableAndItsIndexElsewhereAreRemovedAndNothingElse) {
  std::filesystem::create_directory("DIR");
  const char* const leftovers[] = {".FIDEEN03.dbf.a1B2c3", ".FIDEEN03.ntx.123456"};
  // Each name misses the leftover pattern in one way: none or seven or three characters after the
  // last dot instead of six, another table's name, or no leading dot.
  const char* const kept[] = {"FIDEEN03.dbf",      "FIDEEN03.ntx",      ".FIDEEN03.dbf.toolong",
                              ".FIDEEN03.dbf.abc", ".OTHER.dbf.a1B2c3", "FIDEEN03.dbf.a1B2c3"};
  for (const char* name : leftovers)
    ASSERT_TRUE(ScopedTempDir::WriteFile("DIR/" + std::string(name), "x"));
  for (const char* name : kept)
    ASSERT_TRUE(ScopedTempDir::WriteFile("DIR/" + std::string(name), "x"));
  // The same hidden name in the current directory must survive, which shows that the directory
  // part of the path is honoured.
  ASSERT_TRUE(ScopedTempDir::WriteFile(".FIDEEN03.dbf.a1B2c3", "not in DIR"));
  testsupport::SystemEnv().RemoveLeftovers("DIR/FIDEEN03.dbf");
  testsupport::SystemEnv().RemoveLeftovers("DIR/FIDEEN03.ntx");
  for (const char* name : leftovers)
    EXPECT_FALSE(std::filesystem::exists("DIR/" + std::string(name))) << name;
  for (const char* name : kept)
    EXPECT_TRUE(std::filesystem::exists("DIR/" + std::string(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(".FIDEEN03.dbf.a1B2c3"));
}

TEST_F(PendingFileTest, ATableInAnotherDirectoryIsHeldForExclusiveUse) {
  std::filesystem::create_directory("DIR");
  ASSERT_TRUE(ScopedTempDir::WriteFile("DIR/FIDEEN03.dbf", "table"));
  Status status;
  auto held = testsupport::SystemEnv().OpenExclusive("DIR/FIDEEN03.dbf", &status);
  ASSERT_NE(held, nullptr);
  // The second open comes from the same process, so exclusion must hold between two handles here
  // and not only between programs.
  EXPECT_EQ(testsupport::SystemEnv().OpenExclusive("DIR/FIDEEN03.dbf", &status), nullptr);
  EXPECT_EQ(status.code(), Status::Code::kInUse);
  held.reset();
  // Releasing the first handle frees the table again. This new handle is a temporary and closes at
  // the end of the statement.
  EXPECT_NE(testsupport::SystemEnv().OpenExclusive("DIR/FIDEEN03.dbf", &status), nullptr);
}

TEST(HiddenNameTest, TheRuleOfPendingFileNames) {
  EXPECT_EQ(HiddenPrefixOf("DIR/FIDEEN03.ntx"), ".FIDEEN03.ntx.");
  // A backslash also ends the directory part, whatever system the test runs on.
  EXPECT_EQ(HiddenPrefixOf("DIR\\FIDEEN03.dbf"), ".FIDEEN03.dbf.");
  EXPECT_TRUE(IsHiddenNameOf(".FIDEEN03.ntx.a1B2c3", "DIR/FIDEEN03.ntx"));
  // Five characters follow the prefix here, one short of the six required.
  EXPECT_FALSE(IsHiddenNameOf(".FIDEEN03.ntx.a1B2c", "DIR/FIDEEN03.ntx"));
  EXPECT_FALSE(IsHiddenNameOf(".fideen03.ntx.a1B2c3", "DIR/FIDEEN03.ntx"));
  EXPECT_TRUE(IsHiddenNameOf(".fideen03.ntx.a1B2c3", "DIR/FIDEEN03.ntx", /*fold_case=*/true));
  // Folding case does not relax the leading dot: the length and the rest of the name match, but x
  // stands in its place.
  EXPECT_FALSE(IsHiddenNameOf("xFIDEEN03.ntx.a1B2c3", "FIDEEN03.ntx", true));
}

}  // namespace
}  // namespace tabrin::data
