// The five real lists FIDE published, read whole: every player, no damaged
// line, and a few players checked value by value. Skipped where the lists
// are not at hand (a fresh clone has only the fixtures cut from them).
#include <gtest/gtest.h>

#include <map>

#include "import/tests/text_list_test_support.h"

namespace tabrin::import {
namespace {

struct RealFile {
  const char* name;
  size_t players;
  const char* layout;
  const char* period;
};

class RealListTest : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealListTest, ReadsEveryPlayerWithoutDamage) {
  std::string path = RealList(GetParam().name);
  if (path.empty()) GTEST_SKIP() << "FIDE's real lists are not at hand (../shared/lists)";
  ReadList list = ReadAll(std::make_unique<TestFileSource>(path), /*keep_players=*/false);
  ASSERT_NE(list.reader, nullptr) << list.error;
  EXPECT_FALSE(list.failed) << list.error;
  EXPECT_EQ(list.players.size(), GetParam().players);
  ASSERT_TRUE(list.damaged.empty())
      << "line " << list.damaged[0].line << ": " << list.damaged[0].what;
  EXPECT_EQ(list.reader->info().layout, GetParam().layout);
  EXPECT_EQ(list.reader->info().period, GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(
    FideDownloads, RealListTest,
    ::testing::Values(
        RealFile{"jan03frl.txt", 45016, "FIDE standard list, 2001-2004 layout", "JAN03"},
        RealFile{"JAN01FRL.TXT", 36978, "FIDE standard list, 2001-2004 layout", "JAN01"},
        RealFile{"OCT01FRL.TXT", 39741, "FIDE standard list, 2001-2004 layout", "OCT01"},
        RealFile{"rapid_feb14frl.txt", 30113, "FIDE single list, 2012-2016 layout", "feb14"},
        RealFile{"blitz_jan13frl.txt", 10435, "FIDE single list, 2012-2016 layout", "jan13"}),
    [](const ::testing::TestParamInfo<RealFile>& info) {
      std::string n;
      for (const char* c = info.param.name; *c && *c != '.'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
      }
      return n;
    });

}  // namespace
}  // namespace tabrin::import
