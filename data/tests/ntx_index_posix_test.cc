// The system's own codes of an index that cannot be opened, on POSIX: a
// missing file, a directory, and a file another holder has locked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "data/ntx_index.h"
#include "data/tests/ntx_test_support.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

TEST(NtxOpenPosixTest, AnIndexThatCannotBeOpenedGivesErrno) {
  ntxtest::ScratchDir dir;
  Env& env = testsupport::SystemEnv();
  std::unique_ptr<NtxIndex> index;
  EXPECT_EQ(NtxIndex::Open(env, dir.File("none.ntx"), &index).system_code(), ENOENT);
  ASSERT_EQ(mkdir(dir.File("D.ntx").c_str(), 0755), 0);
  EXPECT_EQ(NtxIndex::Open(env, dir.File("D.ntx"), &index).system_code(), EISDIR);

  const std::string path = dir.File("I.ntx");
  auto keys = ntxtest::MakeKeys(10, 8);
  ASSERT_EQ(BuildNtx(env, path, "JUG", 8, 10, ntxtest::SourceOf(keys)), Status::Code::kOk);
  std::unique_ptr<NtxIndex> first;
  ASSERT_TRUE(NtxIndex::Open(env, path, &first).ok());
  EXPECT_EQ(NtxIndex::Open(env, path, &index).system_code(), EWOULDBLOCK);
}

}  // namespace
}  // namespace tabrin::data
