// The index side on POSIX: moves on a table dropped from the page cache.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "data/ntx_format.h"
#include "data/tests/table_fixture.h"

namespace tabrin::data {
namespace {

using testsupport::ScopedTempDir;

// Drops `file` from the page cache (written back first), so that the next
// move finds its records cold; false where the system keeps the pages all
// the same (a file system in memory).
bool DropFromPageCache(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  bool dropped = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                 fstat(fd, &st) == 0 && st.st_size > 0;
  if (dropped) {
    const size_t size = static_cast<size_t>(st.st_size);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    std::vector<unsigned char> in((size + page - 1) / page);
    dropped = map != MAP_FAILED && mincore(map, size, in.data()) == 0;
    for (unsigned char c : in) dropped = dropped && (c & 1) == 0;
    if (map != MAP_FAILED) munmap(map, size);
  }
  close(fd);
  return dropped;
}

// On a cold table a move also tells the system of the records after it,
// walking the index ahead. That walk changes nothing: the moves land as on
// a warm table, and damage just ahead is reported by the step that meets
// it, not by the move that looked ahead.
TEST_F(TableTest, MovesOnAColdTableLandAsOnAWarmOneAndLeaveDamageAheadToTheWalk) {
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) names.push_back("Player " + std::to_string(i * 7919 % 2000));
  OpenIndexed(names);
  area_.CloseAll();
  // The first leaf, its last key, and the leaf after it (its parent's
  // second child), which is then made unusable.
  std::string ntx = ScopedTempDir::ReadFile("FIDEEN03.ntx");
  const auto* bytes = reinterpret_cast<const unsigned char*>(ntx.data());
  auto item = [&](uint32_t page, int pos) {
    return bytes + page + ntx::Load16(bytes + page + 2 + 2 * pos);
  };
  uint32_t parent = 0;
  uint32_t leaf = ntx::Load32(bytes + 4);
  while (ntx::Load32(item(leaf, 0)) != 0) {
    parent = leaf;
    leaf = ntx::Load32(item(leaf, 0));
  }
  ASSERT_NE(parent, 0u);
  const int count = ntx::Load16(bytes + leaf);
  std::string last_key(reinterpret_cast<const char*>(item(leaf, count - 1)) + 8, 20);
  last_key.erase(last_key.find_last_not_of(' ') + 1);
  const uint32_t next_leaf = ntx::Load32(item(parent, 1));
  ntx::Store16(reinterpret_cast<unsigned char*>(ntx.data()) + next_leaf, 0xFFFF);
  ASSERT_TRUE(ScopedTempDir::WriteFile("FIDEEN03.ntx", ntx));

  ASSERT_TRUE(area_.Use("FIDEEN03"));
  if (!DropFromPageCache("FIDEEN03.dbf")) GTEST_SKIP() << "the system keeps the table in memory";
  ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
  EXPECT_EQ(Name(), "Player 0");
  area_.Skip(1);
  EXPECT_EQ(Name(), "Player 1");

  // (The moves below land the same when a drop does not take.)
  DropFromPageCache("FIDEEN03.dbf");
  area_.GoBottom();
  EXPECT_EQ(Name(), "Player 999");
  area_.Skip(-1);
  EXPECT_EQ(Name(), "Player 998");

  // Looking ahead from the last entry of the first leaf meets the damage.
  DropFromPageCache("FIDEEN03.dbf");
  ASSERT_TRUE(area_.Seek(last_key));
  EXPECT_EQ(Name(), "Player " + last_key.substr(7));
  EXPECT_TRUE(failures_.reports.empty());
  area_.Skip(1);  // the entry between the two leaves
  EXPECT_TRUE(failures_.reports.empty());
  EXPECT_FALSE(area_.eof());
  area_.Skip(1);
  ASSERT_EQ(failures_.reports.size(), 1u);
  EXPECT_EQ(failures_.reports[0].routine, "SKIP");
  EXPECT_EQ(failures_.reports[0].corruption, Corruption::kIndexPage);
}

}  // namespace
}  // namespace tabrin::data
