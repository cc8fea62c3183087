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
  int err = 0;
  EXPECT_EQ(NtxIndex::Open(env, dir.File("none.ntx"), &index, &err),
            NtxIndex::OpenStatus::kCannotOpen);
  EXPECT_EQ(err, ENOENT);
  ASSERT_EQ(mkdir(dir.File("D.ntx").c_str(), 0755), 0);
  EXPECT_EQ(NtxIndex::Open(env, dir.File("D.ntx"), &index, &err),
            NtxIndex::OpenStatus::kCannotOpen);
  EXPECT_EQ(err, EISDIR);

  const std::string path = dir.File("I.ntx");
  auto keys = ntxtest::MakeKeys(10, 8);
  ASSERT_EQ(BuildNtx(env, path, "JUG", 8, 10, ntxtest::SourceOf(keys)), Status::Code::kOk);
  std::unique_ptr<NtxIndex> first;
  ASSERT_EQ(NtxIndex::Open(env, path, &first), NtxIndex::OpenStatus::kOk);
  EXPECT_EQ(NtxIndex::Open(env, path, &index, &err), NtxIndex::OpenStatus::kCannotOpen);
  EXPECT_EQ(err, EWOULDBLOCK);
}

}  // namespace
}  // namespace tabrin::data
