#include "import/copy_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/tests/list_infos.h"
#include "import/tests/scripted_list_reader.h"
#include "import/tests/string_sink.h"

namespace tabrin::import {
namespace {

class CopyListTest : public ::testing::Test {
 protected:
  CopyListTest() : reader_(Standard2003Info()), layout_(reader_.info()) {}

  void Players(int n, uint64_t first_line = 3) {
    for (int i = 0; i < n; ++i) {
      reader_.AddPlayer(first_line + static_cast<uint64_t>(i),
                        {{Column::kId, std::to_string(1000 + i)},
                         {Column::kName, "Player " + std::to_string(i)}});
    }
  }
  CopyResult Copy() {
    tools::DbfWriter writer(sink_, layout_.fields());
    CopyResult r = CopyList(reader_, layout_, writer);
    writer.Finish();
    return r;
  }
  // The names of the records written, in record order.
  std::vector<std::string> Names() const {
    const size_t header = 32 + 32 * layout_.fields().size() + 1;
    size_t length = 1;
    for (const auto& f : layout_.fields()) length += static_cast<size_t>(f.width);
    std::vector<std::string> names;
    for (size_t at = header; at + length <= sink_.bytes.size(); at += length) {
      std::string name = sink_.bytes.substr(at + 1, 32);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }

  ScriptedListReader reader_;
  TableLayout layout_;
  StringSink sink_;
};

TEST_F(CopyListTest, PlayersAreWrittenInTheListsOrderDuplicatesKept) {
  reader_.AddPlayer(3, {{Column::kName, "Zapata, Alonso"}});
  reader_.AddPlayer(4, {{Column::kName, "Adams, Michael"}});
  reader_.AddPlayer(5, {{Column::kName, "Zapata, Alonso"}});
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kDone);
  EXPECT_EQ(r.players, 3u);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Zapata, Alonso", "Adams, Michael", "Zapata, Alonso"}));
}

TEST_F(CopyListTest, DamagedLinesAreSkippedAndTheFirstOnesKept) {
  Players(300);
  for (uint64_t line : {7, 19, 200}) reader_.AddDamaged(line, "the ID is not a number");
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kDone);
  EXPECT_EQ(r.players, 300u);
  EXPECT_EQ(r.damage.lines, 3u);
  EXPECT_EQ(r.damage.first, (std::vector<uint64_t>{7, 19, 200}));
  EXPECT_EQ(Names().size(), 300u);
}

TEST_F(CopyListTest, OnlyTheFirstFewDamagedLineNumbersAreKept) {
  Players(1000);
  for (uint64_t line = 10; line < 17; ++line) reader_.AddDamaged(line, "a line cut short");
  const CopyResult r = Copy();
  EXPECT_EQ(r.damage.lines, 7u);
  EXPECT_EQ(r.damage.first, (std::vector<uint64_t>{10, 11, 12, 13, 14}));
}

struct DamageCase {
  const char* label;
  int players;
  int damaged;
  bool too_many;
};

class DamagePolicyTest : public CopyListTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagePolicyTest, MoreThanOnePercentDamagedFails) {
  reader_.AddDamaged(2, "a rating out of range");
  for (int i = 1; i < GetParam().damaged; ++i) reader_.AddDamaged(9, "a line cut short");
  Players(GetParam().players, 10);
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome == CopyResult::Outcome::kTooDamaged, GetParam().too_many);
  if (GetParam().too_many) {
    EXPECT_EQ(r.Reason(), "line 2: a rating out of range; " + std::to_string(GetParam().damaged) +
                              " of " + std::to_string(GetParam().players + GetParam().damaged) +
                              " lines are damaged, more than 1 %: not imported");
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, DamagePolicyTest,
                         ::testing::Values(DamageCase{"OneInAHundred", 99, 1, false},
                                           DamageCase{"TwoInAHundred", 98, 2, true},
                                           DamageCase{"TenInAThousand", 990, 10, false},
                                           DamageCase{"ElevenInAThousand", 989, 11, true},
                                           DamageCase{"OneInTwenty", 19, 1, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CopyListTest, ReaderFailureStopsWithItsLine) {
  Players(5);
  reader_.AddFailure("line 8: a line of 40000 bytes: no FIDE list has one");
  Players(5, 9);
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kListFailed);
  EXPECT_EQ(r.Reason(), "line 8: a line of 40000 bytes: no FIDE list has one");
}

TEST_F(CopyListTest, ListWithoutPlayersFails) {
  CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kNoPlayers);
  EXPECT_EQ(r.Reason(), "the list holds no players");
  reader_.AddDamaged(3, "a line cut short");
  r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kNoPlayers);
  EXPECT_EQ(r.Reason(), "the list holds no players: every line is damaged");
}

TEST_F(CopyListTest, WriteFailureStopsTheCopy) {
  Players(20000);
  sink_.fail_after = 100000;
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kWriteFailed);
  EXPECT_LT(r.players, 20000u);
}

TEST_F(CopyListTest, ProgressIsCalledEveryStrideOfPlayers) {
  Players(static_cast<int>(3 * kProgressStride + 5));
  std::vector<uint64_t> calls;
  tools::DbfWriter writer(sink_, layout_.fields());
  CopyList(reader_, layout_, writer, [&](uint64_t players) { calls.push_back(players); });
  EXPECT_EQ(calls,
            (std::vector<uint64_t>{kProgressStride, 2 * kProgressStride, 3 * kProgressStride}));
}

}  // namespace
}  // namespace tabrin::import
