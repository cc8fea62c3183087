/*
 * Checks that opening a zip archive on Windows gives no source, but an error of one line that
 * tells the user to unzip it.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/memory_source.h"
#include "import/zip_source.h"

namespace tabrin::import {
namespace {

TEST(ZipSourceOnWindows, AsksForTheListToBeUnzipped) {
  std::string error;
  EXPECT_EQ(OpenZipMember(std::make_unique<MemorySource>(std::string("PK\x03\x04", 4)), &error),
            nullptr);
  EXPECT_NE(error.find("unzip"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tabrin::import
