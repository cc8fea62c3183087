// Locate and continue: the walk with a condition, and the contains search,
// which must give exactly what the walk gives.
#include <random>
#include <sstream>
#include <tuple>

#include "data/tests/ntx_test_support.h"
#include "data/tests/table_fixture.h"

namespace tabrin::data {
namespace {

// Name order: 2 ADAMS, 4 BOVA, 1 IVANOVA, 5 KOVACS, 3 ZED.
const std::vector<std::string> kNames = {"Ivanova", "Adams", "Zed", "Bova", "Kovacs"};

Condition NameHas(WorkArea& area, std::string text) {
  return [&area, text] {
    std::string v(area.FieldBytes(1));
    for (char& c : v) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return !text.empty() && v.find(text) != std::string::npos;
  };
}

TEST_F(TableTest, LocateStartsAtTopAndContinueFromNextRecord) {
  OpenIndexed(kNames);
  area_.GoBottom();
  EXPECT_TRUE(area_.Locate(NameHas(area_, "OVA")));
  EXPECT_EQ(area_.recno(), 4u);  // BOVA, although ZED was current
  EXPECT_TRUE(area_.found());
  EXPECT_FALSE(area_.eof());
  EXPECT_FALSE(area_.bof());
  EXPECT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 1u);
  EXPECT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 5u);
  EXPECT_FALSE(area_.Continue());
  EXPECT_TRUE(area_.eof());
  EXPECT_FALSE(area_.bof());
  EXPECT_FALSE(area_.found());
  EXPECT_EQ(area_.recno(), 6u);
  // Continue from wherever the record was moved to.
  area_.GoTop();
  EXPECT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 4u);
}

TEST_F(TableTest, LocateWithoutMatchEndsOnEofRecord) {
  OpenTable(kNames);
  EXPECT_FALSE(area_.Locate(NameHas(area_, "QQ")));
  EXPECT_TRUE(area_.eof());
  EXPECT_FALSE(area_.bof());
  EXPECT_EQ(area_.recno(), 6u);
  EXPECT_FALSE(area_.LocateContains(1, "QQ"));
  EXPECT_TRUE(area_.eof());
  EXPECT_FALSE(area_.bof());
}

TEST_F(TableTest, ConditionIsNeverEvaluatedOnDeletedOrEofRecords) {
  OpenTable(kNames, {2, 4});
  std::vector<uint32_t> seen;
  EXPECT_FALSE(area_.Locate([&] {
    seen.push_back(area_.recno());
    return false;
  }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3, 5}));
}

TEST_F(TableTest, ContinueWithoutLocateDoesNothing) {
  OpenTable(kNames);
  area_.Skip(1);
  EXPECT_FALSE(area_.Continue());
  EXPECT_EQ(area_.recno(), 2u);
}

TEST_F(TableTest, NewLocateReplacesTheContainsSearch) {
  OpenIndexed(kNames);
  ASSERT_TRUE(area_.LocateContains(1, "OVA"));
  ASSERT_TRUE(area_.Locate(NameHas(area_, "A")));
  EXPECT_EQ(area_.recno(), 2u);
  ASSERT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 4u);
  ASSERT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 1u);
}

TEST_F(TableTest, ContainsSearchFollowsTheOrderInForce) {
  OpenTable(kNames, {5});
  ASSERT_TRUE(area_.LocateContains(1, "A"));
  EXPECT_EQ(area_.recno(), 1u);
  ASSERT_TRUE(area_.Continue());
  EXPECT_EQ(area_.recno(), 2u);
  ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  ASSERT_TRUE(area_.Continue());  // after ADAMS in name order
  EXPECT_EQ(area_.recno(), 4u);
}

TEST_F(TableTest, ContainsSearchCases) {
  struct Case {
    std::string text;
    std::vector<uint32_t> expected;  // in name order: 6, 3, 5, 7, 1, 2, 4
  };
  OpenIndexed(
      {"ab\xA4"
       "c",
       "AB\xA5"
       "C",
       " ova", "Nova", "abc", "", "ABC  D"});
  const Case cases[] = {
      {"", {}},                      // contained in nothing, not even in a blank name
      {" ", {6, 3, 5, 7, 1, 2, 4}},  // the padding blanks are part of the value
      {"abc", {}},                   // lower case never matches an upper-cased name
      {"ABC", {5, 7}},
      {"B\xA4", {1}},  // ñ stays ñ
      {"B\xA5", {2}},  // Ñ stays Ñ
      {" OVA", {3}},
      {"OVA", {3, 4}},
      {"C  D", {7}},
      {std::string(21, ' '), {}},  // longer than the field
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    for (bool f = area_.LocateContains(1, c.text); f; f = area_.Continue())
      got.push_back(area_.recno());
    EXPECT_EQ(got, c.expected) << "'" << c.text << "'";
    std::vector<uint32_t> walked;
    for (bool f = area_.Locate(NameHas(area_, c.text)); f; f = area_.Continue()) {
      walked.push_back(area_.recno());
    }
    EXPECT_EQ(got, walked) << "'" << c.text << "'";
  }
}

// ---- Property: the contains search equals the walk ------------------------------

struct Step {
  uint32_t recno;
  bool eof, bof, found;
  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << "{" << s.recno << (s.eof ? " eof" : "") << (s.bof ? " bof" : "")
            << (s.found ? " found" : "") << "}";
}

// kForeignIndex: an index built for another table of the same layout (other
// names, another record count), so its order is not that of the records'
// keys and it names records the table lacks and lacks some it has.
// kForgedIndex: entries in no order at all, keys that are nobody's, record
// numbers drawn at random (out of range too, and now and then one twice).
enum class Setup { kRecordOrder, kBuiltIndex, kReusedIndex, kForeignIndex, kForgedIndex };

std::string SetupName(Setup setup) {
  switch (setup) {
    case Setup::kRecordOrder:
      return "RecordOrder";
    case Setup::kBuiltIndex:
      return "BuiltIndex";
    case Setup::kReusedIndex:
      return "ReusedIndex";
    case Setup::kForeignIndex:
      return "ForeignIndex";
    case Setup::kForgedIndex:
      return "ForgedIndex";
  }
  return "Unknown";
}

void PrintTo(Setup setup, std::ostream* os) { *os << SetupName(setup); }

// Writes FIDEEN03.ntx with `entries` as its walk visits them: leaves of a
// few entries under one root that holds the entries between them.
void ForgeIndex(const std::vector<ntxtest::Entry>& entries) {
  constexpr int kKeySize = 20;
  const int max_item = ntx::MaxItemFor(kKeySize);
  const size_t per_leaf = 3;
  std::vector<std::vector<ntxtest::ForgeItem>> leaves(1);
  std::vector<ntxtest::ForgeItem> root;
  for (const ntxtest::Entry& e : entries) {
    if (leaves.back().size() == per_leaf && static_cast<int>(root.size()) < max_item) {
      // This entry separates the leaf so far from the next one.
      root.push_back({static_cast<uint32_t>((leaves.size() + 1) * ntx::kPageSize), e.recno, e.key});
      leaves.emplace_back();
      continue;
    }
    leaves.back().push_back({0, e.recno, e.key});
  }
  if (leaves.back().size() > static_cast<size_t>(max_item)) leaves.back().resize(max_item);
  ntxtest::ForgeHeader h;
  h.key_size = kKeySize;
  std::string file = ntxtest::ForgeHeaderPage(h);
  file += ntxtest::ForgePage(max_item, kKeySize, root,
                             static_cast<uint32_t>((leaves.size() + 1) * ntx::kPageSize));
  for (const auto& leaf : leaves) file += ntxtest::ForgePage(max_item, kKeySize, leaf, 0);
  ntxtest::WriteFile("FIDEEN03.ntx", file);
}

// How far the contains search walks the order before it answers from the
// whole table: at once, after a few entries (so that a search turns over in
// the middle of a locate or of a run of continues), or as the engine picks
// (more than these tables hold: the walk alone answers).
enum class Walk { kNone, kShort, kEngine };

// How many threads share the records when the whole table answers: each of
// several takes a part of a few records.
class ContainsPropertyTest
    : public TableTest,
      public ::testing::WithParamInterface<std::tuple<Setup, Walk, unsigned>> {
 protected:
  ::tabrin::data::Setup setup() const { return std::get<0>(GetParam()); }
  void ExpectSameRecordsAndFlagsAsTheWalk();
};

TEST_P(ContainsPropertyTest, SameRecordsAndFlagsAsTheWalk) { ExpectSameRecordsAndFlagsAsTheWalk(); }

// Where the system's cache holds the table in large pages, the walk reads
// its records ahead through the mapping: the same answers.
TEST_P(ContainsPropertyTest, SameRecordsAndFlagsAsTheWalkWithTheTableInLargePages) {
  env_.EnterLargePages("FIDEEN03.dbf");
  ExpectSameRecordsAndFlagsAsTheWalk();
}

void ContainsPropertyTest::ExpectSameRecordsAndFlagsAsTheWalk() {
  area_.SetContainsThreads(std::get<2>(GetParam()));
  switch (std::get<1>(GetParam())) {
    case Walk::kNone:
      area_.SetContainsWalkLimit(0);
      break;
    case Walk::kShort:
      area_.SetContainsWalkLimit(5);
      break;
    case Walk::kEngine:
      break;
  }
  std::mt19937 rng(20030101);
  const std::string alphabet = "abcABC \xA4\xA5,";
  auto random_text = [&](int max_len) {
    std::uniform_int_distribution<int> len(0, max_len);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string s(static_cast<size_t>(len(rng)), ' ');
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
  };
  for (int round = 0; round < 6; ++round) {
    std::vector<std::string> names;
    std::set<uint32_t> deleted;
    const int n = round == 0 ? 0 : 40 * round;
    for (int i = 0; i < n; ++i) {
      names.push_back(random_text(8));
      if (rng() % 5 == 0) deleted.insert(static_cast<uint32_t>(i + 1));
    }
    if (round == 5) {
      for (int i = 1; i <= n; ++i) deleted.insert(static_cast<uint32_t>(i));
    }
    area_.CloseAll();
    if (setup() == Setup::kForeignIndex) {
      std::vector<std::string> others;
      const int m = static_cast<int>(rng() % static_cast<unsigned>(2 * n + 2));
      for (int i = 0; i < m; ++i) others.push_back(random_text(8));
      WriteTable(others);
      ASSERT_TRUE(area_.Use("FIDEEN03"));
      ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
      area_.CloseAll();
    }
    if (setup() == Setup::kForgedIndex) {
      std::vector<ntxtest::Entry> entries;
      std::vector<uint32_t> recnos;
      for (int i = 0; i <= n + 3; ++i) recnos.push_back(static_cast<uint32_t>(i));
      std::shuffle(recnos.begin(), recnos.end(), rng);
      recnos.resize(recnos.size() * 3 / 4);
      if (round % 2 == 1 && !recnos.empty()) recnos.push_back(recnos[rng() % recnos.size()]);
      for (uint32_t r : recnos) entries.push_back({random_text(8), r});
      ForgeIndex(entries);
    }
    WriteTable(names, deleted);
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    if (setup() == Setup::kRecordOrder) {
    } else if (setup() == Setup::kBuiltIndex) {
      ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
    } else {
      if (setup() == Setup::kReusedIndex) {
        ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
        area_.CloseAll();
        ASSERT_TRUE(area_.Use("FIDEEN03"));
      }
      ASSERT_TRUE(area_.AddIndex("FIDEEN03"));
    }
    for (int search = 0; search < 30; ++search) {
      std::string text = random_text(3);
      for (char& c : text) {
        if (c >= 'a' && c <= 'z' && rng() % 4 != 0) c = static_cast<char>(c - 32);
      }
      // A script of continues and moves between them.
      std::string script;
      for (int k = 0; k < 12; ++k) script += "CCCC+-T"[rng() % 7];
      auto run = [&](bool fast) {
        std::vector<Step> steps;
        auto note = [&] {
          steps.push_back({area_.recno(), area_.eof(), area_.bof(), area_.found()});
        };
        area_.GoBottom();
        if (fast)
          area_.LocateContains(1, text);
        else
          area_.Locate(NameHas(area_, text));
        note();
        for (char op : script) {
          if (op == 'C') area_.Continue();
          if (op == '+') area_.Skip(1);
          if (op == '-') area_.Skip(-1);
          if (op == 'T') area_.GoTop();
          note();
        }
        return steps;
      };
      const std::vector<Step> fast = run(true);
      const std::vector<Step> walked = run(false);
      ASSERT_EQ(fast, walked) << "round " << round << " text '" << text << "' script " << script;
    }
  }
  EXPECT_TRUE(failures_.reports.empty());
}

std::string WalkName(Walk walk) {
  switch (walk) {
    case Walk::kNone:
      return "WholeTableAtOnce";
    case Walk::kShort:
      return "WholeTableAfterFiveEntries";
    case Walk::kEngine:
      return "WalkFirst";
  }
  return "";
}

void PrintTo(Walk walk, std::ostream* os) { *os << WalkName(walk); }

INSTANTIATE_TEST_SUITE_P(
    Orders, ContainsPropertyTest,
    ::testing::Combine(::testing::Values(Setup::kRecordOrder, Setup::kBuiltIndex,
                                         Setup::kReusedIndex, Setup::kForeignIndex,
                                         Setup::kForgedIndex),
                       ::testing::Values(Walk::kNone, Walk::kShort, Walk::kEngine),
                       ::testing::Values(1u, 2u, 8u)),
    [](const auto& info) {
      const unsigned threads = std::get<2>(info.param);
      return SetupName(std::get<0>(info.param)) + WalkName(std::get<1>(info.param)) + "On" +
             std::to_string(threads) + (threads == 1 ? "Thread" : "Threads");
    });

}  // namespace
}  // namespace tabrin::data
