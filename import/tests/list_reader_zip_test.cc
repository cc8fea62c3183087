// OpenList on zip archives (the builds that read them).
#include <gtest/gtest.h>

#include <string>

#include "import/list_reader.h"
#include "import/tests/fixtures.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::import {
namespace {

using testsupport::ScopedTempDir;

TEST(OpenListZip, ReportedXmlInAZipIsReadAsItsMember) {
  ScopedTempDir dir;
  // The archive is stored under an .xml name, so it can be opened only by looking at its content.
  ASSERT_TRUE(ScopedTempDir::WriteFile("players_list.xml", Fixture("combined.zip")));
  std::string error;
  std::unique_ptr<ListReader> reader = OpenList("players_list.xml", &error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(reader->info().layout, "FIDE combined list, XML");
  Player p;
  // The loop below stops at any result but a player, damage and failure included; the count and
  // the empty error together show that it ran to the end.
  int players = 0;
  while (reader->Next(&p) == ListReader::Result::kPlayer) ++players;
  EXPECT_EQ(players, 5);
  EXPECT_EQ(reader->error(), "");
  // Consumption is measured in bytes of the archive, not of the XML inflated from it, so it ends
  // at the archive's size.
  EXPECT_EQ(reader->source().consumed(), Fixture("combined.zip").size());
}

TEST(OpenListZip, ZipInsideAZipIsAFailure) {
  ScopedTempDir dir;
  ASSERT_TRUE(ScopedTempDir::WriteFile("list.zip", Fixture("zip_in_zip.zip")));
  std::string error;
  EXPECT_EQ(OpenList("list.zip", &error), nullptr);
  EXPECT_EQ(error, "the zip archive holds another zip archive");
}

}  // namespace
}  // namespace tabrin::import
