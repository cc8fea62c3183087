/*
 * Checks CopyList on scripted lists: the order of the records, the share of damage it accepts, its
 * failures and its progress calls. A test fills reader_ with players, damaged lines and failures,
 * then calls Copy, which runs clones of it on 1, 2 and 8 threads and holds the threaded runs
 * against the single one. The tests look at the single-threaded result, and Names reads the
 * records back from the bytes which that run left in sink_. The progress test calls CopyList
 * itself, as Copy passes no callback.
 */
#include "import/copy_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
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

  // Players of names and IDs of their own, numbered on from the last.
  void Players(int n, uint64_t first_line = 3) {
    for (int i = 0; i < n; ++i, ++made_) {
      reader_.AddPlayer(first_line + static_cast<uint64_t>(i),
                        {{Column::kId, std::to_string(1000 + made_)},
                         {Column::kName, "Player " + std::to_string(made_)}});
    }
  }
  // The copy on one thread into sink_; and on 2 and 8 threads, each
  // checked to write the same table and give the same result (but for
  // how far a failing write came).
  CopyResult Copy() {
    CopyResult one;
    // The single thread has to come first: its result, bytes and cuts are what the later runs are
    // compared with.
    for (unsigned threads : {1u, 2u, 8u}) {
      // A clone for each run leaves reader_ itself unread, so the runs start alike and a test may
      // add lines and call Copy again.
      std::unique_ptr<ScriptedListReader> reader = reader_.Clone();
      StringSink sink;
      sink.fail_after = sink_.fail_after;
      TableLayout layout(reader->info());
      tools::DbfWriter writer(sink, layout.fields());
      CopyResult r = CopyList(*reader, layout, writer, nullptr, threads);
      writer.Finish();
      if (threads == 1) {
        one = r;
        sink_.bytes = sink.bytes;
        layout_cuts_ = layout.cuts();
        continue;
      }
      SCOPED_TRACE(std::to_string(threads) + " threads");
      EXPECT_EQ(r.outcome, one.outcome);
      EXPECT_EQ(r.Reason(), one.Reason());
      if (one.outcome == CopyResult::Outcome::kWriteFailed) continue;
      EXPECT_EQ(r.players, one.players);
      EXPECT_EQ(r.damage.lines, one.damage.lines);
      EXPECT_EQ(r.damage.first, one.damage.first);
      EXPECT_EQ(r.damage.first_damage.line, one.damage.first_damage.line);
      EXPECT_EQ(r.damage.first_damage.what, one.damage.first_damage.what);
      EXPECT_EQ(layout.cuts(), layout_cuts_);
      EXPECT_TRUE(sink.bytes == sink_.bytes) << "the tables differ";
    }
    return one;
  }
  // The names of the records written, in record order.
  std::vector<std::string> Names() const {
    // A dBase header is 32 bytes, 32 more for each field and an end byte; a record is a deletion
    // flag followed by its fields.
    const size_t header = 32 + 32 * layout_.fields().size() + 1;
    size_t length = 1;
    for (const auto& f : layout_.fields()) length += static_cast<size_t>(f.width);
    std::vector<std::string> names;
    // A rest shorter than a record, such as the end-of-file byte, is not taken for one.
    for (size_t at = header; at + length <= sink_.bytes.size(); at += length) {
      // Steps over the deletion flag, and counts on the name being the first field and at least 32
      // bytes wide.
      std::string name = sink_.bytes.substr(at + 1, 32);
      // For a name all blank the search gives npos, and npos + 1 is 0, so the whole of it is
      // erased.
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }

  // reader_ must stay ahead of layout_: members are built in this order, and layout_ is made from
  // reader_'s info.
  ScriptedListReader reader_;
  TableLayout layout_;
  StringSink sink_;
  std::vector<uint64_t> layout_cuts_;
  int made_ = 0;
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

// 3 damaged lines of 303 are 0.99 %, just within the 1 % that a copy accepts.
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

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamagePolicyTest : public CopyListTest, public ::testing::WithParamInterface<DamageCase> {};

// The first damaged line has a number and a reason of its own, so Reason is seen to name that one
// and not a later one.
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

// Exactly 1 % still passes: 1 of 100 and 10 of 1000 do, 2 of 100 and 11 of 1000 do not. A short
// list gets no allowance: 1 of 20 is 5 % and fails.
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

// Having no players outranks the share of damage: one damaged line out of one is 100 %, yet the
// outcome is kNoPlayers.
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
  // The 5 players past the third stride bring no call of their own: the end of a copy is not
  // reported.
  Players(static_cast<int>(3 * kProgressStride + 5));
  reader_.set_total(5000);
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::unique_ptr<ScriptedListReader> reader = reader_.Clone();
    std::vector<uint64_t> calls;
    uint64_t consumed = 0;
    StringSink sink;
    tools::DbfWriter writer(sink, layout_.fields());
    CopyList(
        *reader, layout_, writer,
        [&](const CopyProgress& at) {
          calls.push_back(at.players);
          // The source read at least as far as the players written.
          EXPECT_GE(at.consumed, at.players);
          EXPECT_GE(at.consumed, consumed);
          EXPECT_EQ(at.total, 5000u);
          consumed = at.consumed;
        },
        threads);
    EXPECT_EQ(calls,
              (std::vector<uint64_t>{kProgressStride, 2 * kProgressStride, 3 * kProgressStride}));
  }
}

TEST_F(CopyListTest, DamagedLinesAmongManyBlocksKeepTheirOrder) {
  // Far more players than a block of a threaded copy holds, the damaged
  // lines among them: their count and first numbers as one thread sees
  // them (Copy compares).
  uint64_t line = 2;
  for (int i = 0; i < 20000; ++i) {
    if (i % 997 == 500) reader_.AddDamaged(line++, "the rating 99 is out of range");
    Players(1, line++);
  }
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kDone);
  EXPECT_EQ(r.players, 20000u);
  EXPECT_EQ(r.damage.lines, 20u);
  EXPECT_EQ(r.damage.first, (std::vector<uint64_t>{502, 1500, 2498, 3496, 4494}));
}

TEST_F(CopyListTest, ReaderFailureFarIntoTheListStopsWithItsLine) {
  Players(5000);
  reader_.AddFailure("line 5003: a line of more than 4096 bytes");
  Players(3000, 5004);
  const CopyResult r = Copy();
  EXPECT_EQ(r.outcome, CopyResult::Outcome::kListFailed);
  EXPECT_EQ(r.Reason(), "line 5003: a line of more than 4096 bytes");
}

}  // namespace
}  // namespace tabrin::import
