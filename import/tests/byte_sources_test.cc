// A file read front to back, and the first bytes of a stream given back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "import/file_source.h"
#include "import/memory_source.h"
#include "import/replay_source.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::import {
namespace {

// Reads until Read gives 0, the end, or less, a failure. A failure is recorded and ends the loop
// too, so the caller compares what had come so far.
std::string ReadThrough(ByteSource& source, size_t piece) {
  std::string all;
  std::string buffer(piece, '\0');
  for (;;) {
    const long n = source.Read(buffer.data(), buffer.size());
    EXPECT_GE(n, 0) << source.error();
    if (n <= 0) return all;
    all.append(buffer.data(), static_cast<size_t>(n));
  }
}

TEST(FileSource, ReadsTheWholeFileAndSaysHowFarItIs) {
  testsupport::ScopedTempDir dir;
  std::string bytes(300000, '\0');
  // 7 is odd, so the bytes run through all 256 values before they repeat, line ends and zeros
  // among them.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(testsupport::ScopedTempDir::WriteFile("list.txt", bytes));
  std::string error;
  std::unique_ptr<FileSource> file = FileSource::Open("list.txt", &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->total(), bytes.size());
  char first[1000];
  ASSERT_EQ(file->Read(first, sizeof first), 1000);
  EXPECT_EQ(file->consumed(), 1000u);
  EXPECT_EQ(std::string(first, 1000) + ReadThrough(*file, 65536), bytes);
  EXPECT_EQ(file->consumed(), bytes.size());
}

TEST(FileSource, MissingFileIsOneLineSayingWhy) {
  testsupport::ScopedTempDir dir;
  std::string error;
  EXPECT_EQ(FileSource::Open("no-such-list.txt", &error), nullptr);
  // rfind from position 0 can match only at the very start, which makes this a test for a prefix.
  EXPECT_EQ(error.rfind("cannot open it: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(ReplaySource, GivesTheFirstBytesBackBeforeTheRest) {
  // Reads of at most 5 bytes, so ReadPrefix has to join more than one to get its 8.
  auto inner = std::make_unique<MemorySource>("PK\x03\x04 and the rest of it", 5);
  std::string prefix;
  ASSERT_TRUE(ReadPrefix(*inner, 8, &prefix));
  EXPECT_EQ(prefix, "PK\x03\x04 and");
  // inner already stands behind its first 8 bytes, so only the prefix put before it makes the
  // stream whole.
  ReplaySource whole(prefix, std::move(inner));
  EXPECT_EQ(ReadThrough(whole, 3), "PK\x03\x04 and the rest of it");
  EXPECT_EQ(whole.consumed(), whole.total());
}

// A stream that ends before the 512 bytes asked for is no failure: its 4 bytes come back with
// true.
TEST(ReplaySource, ShortStreamGivesAShortPrefix) {
  MemorySource inner("<a/>");
  std::string prefix;
  ASSERT_TRUE(ReadPrefix(inner, 512, &prefix));
  EXPECT_EQ(prefix, "<a/>");
}

}  // namespace
}  // namespace tabrin::import
