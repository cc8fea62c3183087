// OpenList: what a file holds, told from its content whatever its name.
#include "import/list_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "import/tests/fixtures.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::import {
namespace {

using testsupport::ScopedTempDir;

// The layout OpenList finds in `bytes` written to a file named `name`, or
// its error.
std::string Opened(const std::string& name, const std::string& bytes) {
  // Must come before the write: the names used here are relative, and the directory becomes the
  // current one while this object lives.
  ScopedTempDir dir;
  EXPECT_TRUE(ScopedTempDir::WriteFile(name, bytes));
  std::string error;
  std::unique_ptr<ListReader> reader = OpenList(name, &error);
  // The prefix lets one string carry either outcome, so a test can compare a layout or a failure
  // in a single expectation.
  return reader != nullptr ? reader->info().layout : "error: " + error;
}

TEST(OpenList, ReportedXmlIsReadAsXmlWhateverTheFileIsCalled) {
  EXPECT_EQ(Opened("players_list.txt", Fixture("reported_combined.xml")),
            "FIDE combined list, XML");
}

// The mark is followed by a newline as well, so both have to be passed over before the markup is
// recognised.
TEST(OpenList, ReportedXmlAfterAByteOrderMarkIsXml) {
  EXPECT_EQ(Opened("list.xml", "\xEF\xBB\xBF\n" + Fixture("reported_single.xml")),
            "FIDE single list, XML");
}

TEST(OpenList, TextIsReadAsTextWhateverTheFileIsCalled) {
  const std::string layout = Opened("list.xml", Fixture("jan03frl_slice.txt"));
  // Only the absence of an error and of XML is checked, which leaves the slice's exact layout to
  // other tests.
  EXPECT_EQ(layout.find("error"), std::string::npos) << layout;
  EXPECT_EQ(layout.find("XML"), std::string::npos) << layout;
}

// Telling the kind uses up the start of the file, so the reader must be given those bytes again.
// The first player's ID shows that the parser missed nothing, and the total must still be the
// whole file's size.
TEST(OpenList, ReportedXmlGetsItsFirstBytesBack) {
  ScopedTempDir dir;
  ASSERT_TRUE(ScopedTempDir::WriteFile("list", Fixture("reported_combined.xml")));
  std::string error;
  std::unique_ptr<ListReader> reader = OpenList("list", &error);
  ASSERT_NE(reader, nullptr) << error;
  Player p;
  ASSERT_EQ(reader->Next(&p), ListReader::Result::kPlayer);
  EXPECT_EQ(p[Column::kId], "6502938");
  EXPECT_EQ(reader->source().total(), Fixture("reported_combined.xml").size());
}

TEST(OpenList, EmptyFileIsAFailure) {
  EXPECT_EQ(Opened("list.txt", ""), "error: the file is empty");
}

TEST(OpenList, MissingFileIsAFailure) {
  // Gives the test an empty current directory, so the name cannot exist by chance.
  ScopedTempDir dir;
  std::string error;
  EXPECT_EQ(OpenList("no-such-list.txt", &error), nullptr);
  // Only the start is fixed; the reason that follows is not compared.
  EXPECT_EQ(error.rfind("cannot open it: ", 0), 0u) << error;
}

}  // namespace
}  // namespace tabrin::import
