// The member of a zip archive, from archives made with the zip tool
// (tests/fixtures/*.zip).
#include "import/zip_source.h"

#include <gtest/gtest.h>

#include <string>

#include "import/memory_source.h"
#include "import/tests/fixtures.h"

namespace tabrin::import {
namespace {

// The member's bytes, or the error of the open or of a read.
struct Outcome {
  std::string bytes;
  std::string error;
};

// Reads until Read returns 0 at the end or a negative number on failure. After a failure, bytes
// keeps what came before it, so a test must look at the error to know whether the member is whole.
Outcome ReadMember(const std::string& zip, size_t piece = SIZE_MAX) {
  Outcome o;
  std::unique_ptr<ByteSource> member =
      OpenZipMember(std::make_unique<MemorySource>(zip, piece), &o.error);
  if (member == nullptr) return o;
  char buffer[4096];
  for (;;) {
    const long n = member->Read(buffer, sizeof buffer);
    if (n < 0) o.error = member->error();
    if (n <= 0) return o;
    o.bytes.append(buffer, static_cast<size_t>(n));
  }
}

TEST(ZipSource, ReadsTheOneMemberWhole) {
  // Reads of 17 bytes are shorter than a zip entry's fixed header of 30, so the headers arrive in
  // parts too.
  for (size_t piece : {SIZE_MAX, size_t{17}}) {
    const Outcome o = ReadMember(Fixture("combined.zip"), piece);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.bytes, Fixture("reported_combined.xml"));
  }
}

TEST(ZipSource, ProgressIsTheArchiveRead) {
  const std::string zip = Fixture("combined.zip");
  std::string error;
  std::unique_ptr<ByteSource> member = OpenZipMember(std::make_unique<MemorySource>(zip), &error);
  ASSERT_NE(member, nullptr) << error;
  // The size of the archive, not of the unpacked member, so that it can be set against consumed.
  EXPECT_EQ(member->total(), zip.size());
  char buffer[8192];
  while (member->Read(buffer, sizeof buffer) > 0) {
  }
  // Once the member has ended, the archive must have been read to its last byte, including the
  // directory that follows the data.
  EXPECT_EQ(member->consumed(), zip.size());
}

// The anonymous namespace keeps this apart from the Case of the code page tests.
struct Case {
  const char* situation;
  const char* fixture;
  const char* error_start;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.situation; }

class ZipFailureTest : public ::testing::TestWithParam<Case> {};

TEST_P(ZipFailureTest, IsOneLine) {
  const Outcome o = ReadMember(Fixture(GetParam().fixture));
  // With position 0, rfind can match only at the very start, so this checks a prefix; whatever
  // words follow it are left open.
  EXPECT_EQ(o.error.rfind(GetParam().error_start, 0), 0u) << o.error;
  EXPECT_EQ(o.error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipFailureTest,
    ::testing::Values(Case{"NoMember", "empty.zip", "the zip archive holds no file"},
                      Case{"TwoMembers", "two_files.zip",
                           "the zip archive holds more than one file"},
                      Case{"Encrypted", "encrypted.zip", "the zip archive's file is encrypted"},
                      Case{"CutShort", "truncated.zip", "the zip archive is damaged: "},
                      Case{"NotAZipAtAll", "reported_single.xml", "the zip archive is damaged: "}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.situation); });

TEST(ZipSource, DamagedDataIsAFailureNotGarbage) {
  std::string zip = Fixture("combined.zip");
  // Flips four bits of the middle byte and leaves the size as it was, so the fault lies in the
  // content and not in a missing end.
  zip[zip.size() / 2] ^= 0x55;
  const Outcome o = ReadMember(zip);
  EXPECT_EQ(o.error.rfind("the zip archive is damaged: ", 0), 0u) << o.error;
}

}  // namespace
}  // namespace tabrin::import
