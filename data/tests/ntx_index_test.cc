#include "data/ntx_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "data/ntx_build.h"
#include "data/ntx_format.h"
#include "data/tests/ntx_test_support.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::data {
namespace {

using ntxtest::Entry;
using ntxtest::ForgeHeader;
using ntxtest::ForgeItem;
using ntxtest::ScratchDir;
Status OpenStatusOf(const std::string& path) {
  std::unique_ptr<NtxIndex> index;
  Status s = NtxIndex::Open(testsupport::SystemEnv(), path, &index);
  EXPECT_EQ(s.ok(), index != nullptr);
  return s;
}

// The first entry whose first prefix.size() key bytes are >= prefix, by
// brute force over the sorted entries; entries.size() if none.
size_t FirstAtLeast(const std::vector<Entry>& entries, std::string_view prefix) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (std::memcmp(entries[i].key.data(), prefix.data(), prefix.size()) >= 0) return i;
  }
  return entries.size();
}

// Seeks `prefix` and checks the position and one step either way against
// the sorted entries.
void ExpectSeek(NtxIndex& index, const std::vector<Entry>& entries, std::string prefix) {
  SCOPED_TRACE("prefix '" + prefix + "'");
  if (prefix.size() > size_t(index.key_length())) prefix.resize(size_t(index.key_length()));
  size_t want = FirstAtLeast(entries, prefix);
  bool found = index.SeekFirstAtLeast(prefix);
  ASSERT_EQ(found, want < entries.size());
  ASSERT_EQ(index.valid(), found);
  if (!found) return;
  ASSERT_EQ((Entry{std::string(index.key()), index.recno()}), entries[want]);
  if (want + 1 < entries.size()) {
    ASSERT_TRUE(index.Next());
    EXPECT_EQ((Entry{std::string(index.key()), index.recno()}), entries[want + 1]);
    ASSERT_TRUE(index.Prev());
  } else {
    EXPECT_FALSE(index.Next());
    ASSERT_TRUE(index.SeekFirstAtLeast(prefix));
  }
  if (want > 0) {
    ASSERT_TRUE(index.Prev());
    EXPECT_EQ((Entry{std::string(index.key()), index.recno()}), entries[want - 1]);
  } else {
    EXPECT_FALSE(index.Prev());
    EXPECT_FALSE(index.valid());
  }
}

// ---- Opening -----------------------------------------------------------------

class NtxOpenTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("I.ntx");
    ntxtest::WriteFile(path, bytes);
    return path;
  }
  // A header page and one empty root leaf.
  std::string Forged(const ForgeHeader& h) {
    int m = h.max_item >= 0 ? h.max_item : ntx::MaxItemFor(h.key_size);
    std::string leaf(ntx::kPageSize, '\0');
    const int k = std::max(h.key_size, 1);
    if (ntx::PageHolds(m, k + 8)) leaf = ntxtest::ForgePage(m, k, {}, 0);
    return Write(ntxtest::ForgeHeaderPage(h) + leaf);
  }
  ScratchDir dir_;
};

TEST_F(NtxOpenTest, FileThatCannotBeOpenedGivesItsError) {
  // With the system's own codes (ntx_index_posix_test.cc has POSIX's).
  Status s = OpenStatusOf(dir_.File("none.ntx"));
  EXPECT_TRUE(NtxIndex::CannotOpen(s)) << s;
  EXPECT_EQ(s.code(), Status::Code::kNotFound);
  EXPECT_NE(s.system_code(), 0);
  EXPECT_EQ(s.file(), dir_.File("none.ntx"));
  ASSERT_TRUE(std::filesystem::create_directory(dir_.File("D.ntx")));
  s = OpenStatusOf(dir_.File("D.ntx"));
  EXPECT_TRUE(NtxIndex::CannotOpen(s)) << s;
  EXPECT_NE(s.system_code(), 0);
}

TEST_F(NtxOpenTest, ExclusiveWhileOpen) {
  std::string path = Forged({});
  std::unique_ptr<NtxIndex> first;
  ASSERT_EQ(NtxIndex::Open(testsupport::SystemEnv(), path, &first), Status::Code::kOk);
  const Status s = OpenStatusOf(path);
  EXPECT_EQ(s.code(), Status::Code::kInUse) << s;
  EXPECT_NE(s.system_code(), 0);
  first.reset();
  EXPECT_EQ(OpenStatusOf(path), Status::Code::kOk);
}

TEST_F(NtxOpenTest, HeaderThatCannotBeReadWhole) {
  EXPECT_EQ(OpenStatusOf(Write("")), Status::Code::kUnusable);
  EXPECT_EQ(OpenStatusOf(Write(ntxtest::ForgeHeaderPage({}).substr(0, 1023))),
            Status::Code::kUnusable);
  // The header alone is whole, but its root lies outside the file.
  EXPECT_EQ(OpenStatusOf(Write(ntxtest::ForgeHeaderPage({}))), Status::Code::kCorrupt);
}

TEST_F(NtxOpenTest, HeaderThatCannotBeUnderstood) {
  struct Case {
    const char* what;
    ForgeHeader h;
  };
  auto with = [](auto change) {
    ForgeHeader h;
    change(h);
    return h;
  };
  const Case cases[] = {
      {"unknown key expression", with([](ForgeHeader& h) { h.key_expression = "JUG+ELO"; })},
      {"empty key expression", with([](ForgeHeader& h) { h.key_expression = ""; })},
      {"function call", with([](ForgeHeader& h) { h.key_expression = "SUBSTR(JUG,1,3)"; })},
      {"condition", with([](ForgeHeader& h) { h.condition = "ELO > 2000"; })},
      {"key size 0", with([](ForgeHeader& h) {
         h.key_size = 0;
         h.max_item = 50;
       })},
      {"key size 257", with([](ForgeHeader& h) {
         h.key_size = 257;
         h.max_item = 2;
       })},
      {"item size", with([](ForgeHeader& h) { h.item_size = h.key_size + 9; })},
      {"max item 0", with([](ForgeHeader& h) { h.max_item = 0; })},
      {"max item past the page", with([](ForgeHeader& h) {
         h.key_size = 32;
         h.max_item = 24;  // 24 + 1 items of 40 bytes need 1052 bytes
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenStatusOf(Forged(c.h)), Status::Code::kUnusable);
  }
}

TEST_F(NtxOpenTest, HeaderValuesAsStored) {
  ForgeHeader h;
  h.signature = 7;
  h.version = 42;
  h.key_size = 32;
  h.max_item = 23;
  h.half_page = 3;  // never recomputed
  h.key_expression = " upper( jug ) ";
  h.unique = true;
  h.condition = "   ";  // blanks: no condition
  auto index = ntxtest::OpenOk(Forged(h));
  ASSERT_TRUE(index);
  const NtxHeader& got = index->header();
  EXPECT_EQ(got.signature, 7);
  EXPECT_EQ(got.version, 42);
  EXPECT_EQ(got.root, 1024u);
  EXPECT_EQ(got.item_size, 40);
  EXPECT_EQ(got.key_size, 32);
  EXPECT_EQ(index->key_length(), 32);
  EXPECT_EQ(got.max_item, 23);
  EXPECT_EQ(got.half_page, 3);
  EXPECT_EQ(got.key_expression, " upper( jug ) ");
  EXPECT_TRUE(got.unique);
  EXPECT_FALSE(got.descending);
  // Max item below what fits is fine when the pages match it.
  index.reset();
  h.max_item = 5;
  EXPECT_EQ(OpenStatusOf(Forged(h)), Status::Code::kOk);
}

TEST_F(NtxOpenTest, ReadingNeverWritesTheFile) {
  std::string path = dir_.File("B.ntx");
  auto keys = ntxtest::MakeKeys(500, 12);
  ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), path, "JUG", 12, 500, ntxtest::SourceOf(keys)),
            Status::Code::kOk);
  // An old modification time, so that any write would show.
  const auto old_time = std::filesystem::last_write_time(path) - std::chrono::hours(24 * 365);
  std::filesystem::last_write_time(path, old_time);
  const std::string before = ntxtest::ReadFile(path);
  {
    auto index = ntxtest::OpenOk(path);
    ASSERT_TRUE(index);
    ntxtest::WalkForward(*index);
    ntxtest::WalkBackward(*index);
    index->SeekFirstAtLeast("B");
  }
  EXPECT_EQ(std::filesystem::last_write_time(path), old_time);
  EXPECT_EQ(ntxtest::ReadFile(path), before);
}

// ---- Cursor and seek on built files -------------------------------------------

class NtxSeekTest : public ::testing::TestWithParam<int> {};

// Names with long runs of equal keys, so that equal keys stand in interior
// pages as well as leaves, and prefixes shared by many names.
std::vector<std::string> Names(int k) {
  static const char* kNames[] = {"SMITH",  "SMITHSON", "SMYTH", "SMI", "ADAMS",
                                 "ZUCKER", "\x8E\x9A", "smith", "S",   "SM"};
  std::vector<std::string> keys;
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) {
    std::string name = kNames[rng() % 10];
    if (rng() % 4 == 0) name += char('A' + rng() % 26);
    name.resize(size_t(k), ' ');
    keys.push_back(name);
  }
  return keys;
}

TEST_P(NtxSeekTest, FirstMatchInOrderAndItsNeighbours) {
  const int k = GetParam();
  ScratchDir dir;
  auto keys = Names(k);
  const auto entries = ntxtest::Sorted(keys);
  ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), dir.File("S.ntx"), "UPPER(JUG)", k,
                     uint32_t(keys.size()), ntxtest::SourceOf(keys)),
            Status::Code::kOk);
  auto index = ntxtest::OpenOk(dir.File("S.ntx"));
  ASSERT_TRUE(index);

  std::vector<std::string> prefixes = {"",
                                       "S",
                                       "SM",
                                       "SMI",
                                       "SMITH",
                                       "SMITHS",
                                       "SMITHSON",
                                       "SMITHZ",
                                       "SMJ",
                                       "SMZ",
                                       "A",
                                       "ADAMSA",
                                       "ZUCKER",
                                       "ZZ",
                                       "\x8E",
                                       "\xFF",
                                       "\x01",
                                       "smi",
                                       "SMITH ",
                                       std::string(300, 'S'),
                                       "SMITH" + std::string(300, ' ')};
  for (const Entry& e : entries) {
    if (prefixes.size() > 200) break;
    prefixes.push_back(e.key.substr(0, 1 + e.recno % size_t(k)));
  }
  for (const std::string& p : prefixes) ExpectSeek(*index, entries, p);

  // Equal keys: the seek lands on the lowest record number of the name.
  std::string smith = "SMITH";
  smith.resize(size_t(k), ' ');
  ASSERT_TRUE(index->SeekFirstAtLeast(smith.substr(0, std::min(k, 5))));
  uint32_t lowest = UINT32_MAX;
  for (size_t r = 0; r < keys.size(); ++r) {
    if (keys[r] == smith) lowest = std::min(lowest, uint32_t(r + 1));
  }
  EXPECT_EQ(index->recno(), lowest);
  EXPECT_EQ(index->key(), smith);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, NtxSeekTest, ::testing::Values(1, 8, 32, 256));

// An index of `keys` (20 bytes each) built in `dir`, open; null if either fails.
std::unique_ptr<NtxIndex> CursorIndex(const ScratchDir& dir, const std::vector<std::string>& keys) {
  if (BuildNtx(testsupport::SystemEnv(), dir.File("C.ntx"), "JUG", 20, uint32_t(keys.size()),
               ntxtest::SourceOf(keys)) != Status::Code::kOk) {
    return nullptr;
  }
  return ntxtest::OpenOk(dir.File("C.ntx"));
}

TEST(NtxCursorTest, StepsOffEitherEndAndBackIn) {
  ScratchDir dir;
  auto keys = ntxtest::MakeKeys(1000, 20, 3);
  const auto entries = ntxtest::Sorted(keys);
  auto index = CursorIndex(dir, keys);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->First());
  EXPECT_FALSE(index->Prev());
  EXPECT_FALSE(index->valid());
  ASSERT_TRUE(index->Last());
  EXPECT_EQ(index->recno(), entries.back().recno);
  EXPECT_FALSE(index->Next());
  EXPECT_FALSE(index->valid());
  // Zig-zag across the whole order: Next then Prev returns to the same entry.
  ASSERT_TRUE(index->First());
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    ASSERT_TRUE(index->Next());
    ASSERT_TRUE(index->Prev());
    ASSERT_EQ(index->recno(), entries[i].recno);
    ASSERT_TRUE(index->Next());
    ASSERT_EQ(index->recno(), entries[i + 1].recno);
  }
}

// The record numbers Peek hands over, in the order it hands them.
std::vector<uint32_t> Peeked(NtxIndex& index, bool forward, size_t count) {
  std::vector<uint32_t> seen;
  index.Peek(forward, count, [&](uint32_t r) { seen.push_back(r); });
  return seen;
}

TEST(NtxCursorTest, PeekHandsOverTheEntriesAheadAndLeavesTheCursorWhereItWas) {
  ScratchDir dir;
  auto keys = ntxtest::MakeKeys(1000, 20, 4);
  const auto entries = ntxtest::Sorted(keys);
  auto index = CursorIndex(dir, keys);
  ASSERT_TRUE(index);
  constexpr size_t kCount = 20;
  // From every seventh entry (so from leaves, interior pages and the ends),
  // both ways; the walk then goes on from where it was.
  ASSERT_TRUE(index->First());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i % 7 == 0 || i + 1 == entries.size()) {
      SCOPED_TRACE(i);
      std::vector<uint32_t> ahead, behind;
      for (size_t j = i; j < entries.size() && ahead.size() < kCount; ++j) {
        ahead.push_back(entries[j].recno);
      }
      for (size_t j = i + 1; j-- > 0 && behind.size() < kCount;) {
        behind.push_back(entries[j].recno);
      }
      EXPECT_EQ(Peeked(*index, true, kCount), ahead);
      EXPECT_EQ(Peeked(*index, false, kCount), behind);
      EXPECT_EQ(Peeked(*index, true, 1), std::vector<uint32_t>{entries[i].recno});
      EXPECT_TRUE(Peeked(*index, true, 0).empty());
      ASSERT_TRUE(index->valid());
      EXPECT_FALSE(index->damaged());
      ASSERT_EQ(index->recno(), entries[i].recno);
      ASSERT_EQ(index->key(), entries[i].key);
    }
    ASSERT_EQ(index->Next(), i + 1 < entries.size());
  }
  // Off the end there is nothing to peek at.
  EXPECT_TRUE(Peeked(*index, true, kCount).empty());
}

// ---- Files from another writer ----------------------------------------------

// Lays out a B-tree over `entries` as another writer might: at most `fill`
// entries a page (below max item), pages placed in a shuffled order with
// free pages between them, slots shuffled within each page.
struct ForeignTree {
  int key_size = 10;
  int max_item = 40;
  int fill = 5;
  uint16_t signature = 6;
  bool descending = false;
  uint32_t seed = 11;

  std::string Build(const std::vector<Entry>& entries) const {
    std::mt19937 rng(seed);
    struct Node {
      std::vector<ForgeItem> items;
      std::vector<size_t> children;  // node indices, items.size() + 1 of them
    };
    std::vector<Node> nodes;
    std::vector<size_t> level;  // node indices of the level just built
    std::vector<ForgeItem> run;
    for (const Entry& e : entries) run.push_back({0, e.recno, e.key});
    bool leaves = true;
    std::vector<size_t> below;
    while (true) {
      size_t pages = std::max<size_t>(1, (run.size() + 1 + size_t(fill)) / size_t(fill + 1));
      size_t page_entries = run.size() - (pages - 1);
      std::vector<ForgeItem> separators;
      level.clear();
      size_t at = 0;
      size_t child = 0;
      for (size_t p = 0; p < pages; ++p) {
        size_t count = page_entries / pages + (p < page_entries % pages ? 1 : 0);
        Node node;
        for (size_t i = 0; i < count; ++i) node.items.push_back(run[at++]);
        if (!leaves) {
          for (size_t i = 0; i <= count; ++i) node.children.push_back(below[child++]);
        }
        if (p + 1 < pages) separators.push_back(run[at++]);
        level.push_back(nodes.size());
        nodes.push_back(std::move(node));
      }
      if (pages == 1) break;
      below = level;
      run = separators;
      leaves = false;
    }
    const size_t root = level[0];
    // Placement: node pages and a few free pages in a shuffled order.
    const size_t free_pages = 3;
    std::vector<size_t> slots(nodes.size() + free_pages);
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = i + 1;
    std::shuffle(slots.begin(), slots.end(), rng);
    std::vector<std::string> file(slots.size() + 1);
    auto offset_of = [&](size_t node) { return uint32_t(slots[node] * ntx::kPageSize); };
    for (size_t n = 0; n < nodes.size(); ++n) {
      std::vector<ForgeItem> items = nodes[n].items;
      uint32_t rightmost = 0;
      if (!nodes[n].children.empty()) {
        for (size_t i = 0; i < items.size(); ++i) items[i].child = offset_of(nodes[n].children[i]);
        rightmost = offset_of(nodes[n].children.back());
      }
      std::vector<int> order(size_t(max_item) + 1);
      for (size_t s = 0; s < order.size(); ++s) order[s] = int(s);
      std::shuffle(order.begin(), order.end(), rng);
      file[slots[n]] = ntxtest::ForgePage(max_item, key_size, items, rightmost, order);
    }
    // Free pages: a chain of garbage that a reader must never visit.
    uint32_t next_free = 0;
    for (size_t f = 0; f < free_pages; ++f) {
      std::string page(ntx::kPageSize, '\xEE');
      ntx::Store32(reinterpret_cast<unsigned char*>(page.data()), next_free);
      next_free = uint32_t(slots[nodes.size() + f] * ntx::kPageSize);
      file[slots[nodes.size() + f]] = page;
    }
    ForgeHeader h;
    h.signature = signature;
    h.version = 9;
    h.root = offset_of(root);
    h.free_list = next_free;
    h.key_size = key_size;
    h.max_item = max_item;
    h.descending = descending;
    h.key_expression = "JUG";
    file[0] = ntxtest::ForgeHeaderPage(h);
    std::string bytes;
    for (const std::string& page : file) bytes += page;
    return bytes;
  }
};

TEST(NtxForeignFileTest, ShuffledPartlyFilledPagesWithFreeList) {
  ScratchDir dir;
  for (int fill : {1, 2, 5, 40}) {
    SCOPED_TRACE(fill);
    ForeignTree tree;
    tree.fill = fill;
    auto keys = ntxtest::MakeKeys(700, tree.key_size, uint32_t(fill));
    const auto entries = ntxtest::Sorted(keys);
    const std::string path = dir.File("F.ntx");
    ntxtest::WriteFile(path, tree.Build(entries));
    auto index = ntxtest::OpenOk(path);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->header().signature, 6);
    EXPECT_EQ(ntxtest::WalkForward(*index), entries);
    auto backward = ntxtest::WalkBackward(*index);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, entries);
    for (const char* p : {"", "A", "B", "C ", "Z", "\x80", "\xFF\xFF"})
      ExpectSeek(*index, entries, p);
  }
}

// A descending index keeps its entries from the greatest key down; a seek
// then finds the first entry, in that order, whose prefix is <= the text.
TEST(NtxForeignFileTest, DescendingIndexSeeksInItsOwnOrder) {
  ScratchDir dir;
  ForeignTree tree;
  tree.descending = true;
  std::vector<Entry> entries;
  for (char c = 'A'; c <= 'Z'; ++c) {
    for (uint32_t i = 0; i < 3; ++i) entries.push_back({std::string(10, c), uint32_t(c) * 10 + i});
  }
  std::reverse(entries.begin(), entries.end());
  ntxtest::WriteFile(dir.File("D.ntx"), tree.Build(entries));
  auto index = ntxtest::OpenOk(dir.File("D.ntx"));
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->header().descending);
  EXPECT_EQ(ntxtest::WalkForward(*index), entries);
  ASSERT_TRUE(index->SeekFirstAtLeast("M"));
  EXPECT_EQ(index->key(), std::string(10, 'M'));
  ASSERT_TRUE(index->SeekFirstAtLeast("MZ"));
  EXPECT_EQ(index->key(), std::string(10, 'M'));
  EXPECT_FALSE(index->SeekFirstAtLeast("0"));  // below every key
}

// ---- Damaged files --------------------------------------------------------------

// A small built file (k 8: max item 55; 200 entries: four leaves under one
// root) damaged at known offsets.
class NtxDamageTest : public ::testing::Test {
 protected:
  static constexpr int kKey = 8;
  static constexpr uint32_t kCount = 200;
  static constexpr size_t kItem = kKey + 8;
  static constexpr size_t kFirstSlot = 2 + 2 * 56;
  static constexpr uint32_t kRoot = 5 * 1024;

  void SetUp() override {
    keys_ = ntxtest::MakeKeys(kCount, kKey, 99);
    entries_ = ntxtest::Sorted(keys_);
    ASSERT_EQ(BuildNtx(testsupport::SystemEnv(), dir_.File("G.ntx"), "JUG", kKey, kCount,
                       ntxtest::SourceOf(keys_)),
              Status::Code::kOk);
    good_ = ntxtest::ReadFile(dir_.File("G.ntx"));
    ASSERT_EQ(good_.size(), 6 * 1024u);
    ASSERT_EQ(ntx::Load32(U(good_, 4)), kRoot);
    ASSERT_EQ(ntx::Load16(U(good_, kRoot)), 3);
  }
  static unsigned char* U(std::string& s, size_t at) {
    return reinterpret_cast<unsigned char*>(s.data()) + at;
  }
  static const unsigned char* U(const std::string& s, size_t at) {
    return reinterpret_cast<const unsigned char*>(s.data()) + at;
  }
  // Offset of item slot `pos` of the page at `page`.
  static size_t Slot(uint32_t page, int pos) { return page + kFirstSlot + size_t(pos) * kItem; }
  size_t LeafCount(int leaf) const { return ntx::Load16(U(good_, 1024 * size_t(leaf + 1))); }

  // What walking a damaged file gives: the entries met forward before the
  // walk stopped, and whether it stopped at damage.
  struct Walk {
    std::vector<Entry> forward;
    bool damaged = false;
  };
  // Opens the damaged bytes, walks both ways and seeks; every walk must end,
  // and one that stops early must say that it met damage.
  Walk Exercise(const std::string& bytes) {
    const std::string path = dir_.File("X.ntx");
    ntxtest::WriteFile(path, bytes);
    auto index = ntxtest::OpenOk(path);
    EXPECT_TRUE(index);
    if (!index) return {};
    constexpr size_t kLimit = 100000;
    Walk walk;
    walk.forward = ntxtest::WalkForward(*index, kLimit);
    walk.damaged = index->damaged();
    auto backward = ntxtest::WalkBackward(*index, kLimit);
    EXPECT_EQ(index->damaged(), walk.damaged);
    EXPECT_LT(walk.forward.size(), kLimit);
    if (!walk.damaged) {
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(walk.forward, backward);
    }
    for (const char* p : {"", "A", "B", "C", "\x80", "\xFF"}) {
      if (index->SeekFirstAtLeast(p)) {
        for (int i = 0; i < 5 && index->Next(); ++i) {
        }
      }
    }
    // After the damage is mended, the same index reads the file again
    // (where the system lets another writer at a file held for exclusive
    // use: not on Windows).
    if (ntxtest::WriteFile(path, good_)) {
      index->Forget();
      EXPECT_EQ(ntxtest::WalkForward(*index, kLimit), entries_);
    }
    return walk;
  }
  Status OpenDamaged(const std::string& bytes) {
    const std::string path = dir_.File("X.ntx");
    ntxtest::WriteFile(path, bytes);
    return OpenStatusOf(path);
  }
  // The good entries up to the child `leaf` (0-based) of the root: the
  // leaves before it and their separators.
  std::vector<Entry> BeforeLeaf(int leaf) const {
    size_t n = 0;
    for (int l = 0; l < leaf; ++l) n += LeafCount(l) + 1;
    return std::vector<Entry>(entries_.begin(), entries_.begin() + long(n));
  }
  // The good entries without those of leaf `leaf` (0-based, in order).
  std::vector<Entry> WithoutLeaf(int leaf) const {
    std::vector<Entry> out;
    size_t skip_from = 0;
    for (int l = 0; l < leaf; ++l) skip_from += LeafCount(l) + 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i < skip_from || i >= skip_from + LeafCount(leaf)) out.push_back(entries_[i]);
    }
    return out;
  }

  ScratchDir dir_;
  std::vector<std::string> keys_;
  std::vector<Entry> entries_;
  std::string good_;
};

TEST_F(NtxDamageTest, GoodFileReadsWhole) {
  Walk walk = Exercise(good_);
  EXPECT_EQ(walk.forward, entries_);
  EXPECT_FALSE(walk.damaged);
}

TEST_F(NtxDamageTest, ChildOffsetsThatCannotBeFollowedStopTheWalkAsDamage) {
  const uint32_t bad_offsets[] = {6 * 1024, 7 * 1024, 0xFFFFFC00u, 1024 + 1, 3000, 5 * 1024 + 512};
  for (uint32_t bad : bad_offsets) {
    SCOPED_TRACE(bad);
    std::string bytes = good_;
    ntx::Store32(U(bytes, Slot(kRoot, 1)), bad);  // the root's second child
    Walk walk = Exercise(bytes);
    EXPECT_EQ(walk.forward, BeforeLeaf(1));
    EXPECT_TRUE(walk.damaged);
  }
}

TEST_F(NtxDamageTest, PeekStopsAtDamageAndLeavesTheCursorUndamaged) {
  std::string bytes = good_;
  ntx::Store32(U(bytes, Slot(kRoot, 1)), 7 * 1024);  // the root's second child
  const std::string path = dir_.File("X.ntx");
  ntxtest::WriteFile(path, bytes);
  auto index = ntxtest::OpenOk(path);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->First());
  std::vector<uint32_t> before_damage;
  for (const Entry& e : BeforeLeaf(1)) before_damage.push_back(e.recno);
  EXPECT_EQ(Peeked(*index, true, kCount), before_damage);
  EXPECT_TRUE(index->valid());
  EXPECT_FALSE(index->damaged());
  EXPECT_EQ(index->recno(), entries_[0].recno);
  // The walk itself still meets the damage, and says so.
  EXPECT_EQ(ntxtest::WalkForward(*index), BeforeLeaf(1));
  EXPECT_TRUE(index->damaged());
}

TEST_F(NtxDamageTest, RootThatCannotBeReadMakesTheFileCorrupt) {
  for (uint32_t root : {0u, 6u * 1024, 1000u, 0xFFFFFFFFu}) {
    std::string bytes = good_;
    ntx::Store32(U(bytes, 4), root);
    EXPECT_EQ(OpenDamaged(bytes), Status::Code::kCorrupt) << root;
  }
  // Cut off after the leaves: the root lies past the end.
  EXPECT_EQ(OpenDamaged(good_.substr(0, 5 * 1024)), Status::Code::kCorrupt);
  // One byte short: not whole pages.
  EXPECT_EQ(OpenDamaged(good_.substr(0, good_.size() - 1)), Status::Code::kCorrupt);
  // A root page whose count cannot be.
  std::string bytes = good_;
  ntx::Store16(U(bytes, kRoot), 1000);
  EXPECT_EQ(OpenDamaged(bytes), Status::Code::kCorrupt);
}

TEST_F(NtxDamageTest, CyclesStopTheWalkAsDamage) {
  // A leaf whose child points back at the root.
  std::string bytes = good_;
  ntx::Store32(U(bytes, Slot(1024, 0)), kRoot);
  Walk walk = Exercise(bytes);
  EXPECT_TRUE(walk.forward.empty());
  EXPECT_TRUE(walk.damaged);
  // The root's first child is the root itself.
  bytes = good_;
  ntx::Store32(U(bytes, Slot(kRoot, 0)), kRoot);
  walk = Exercise(bytes);
  EXPECT_TRUE(walk.forward.empty());
  EXPECT_TRUE(walk.damaged);
}

TEST_F(NtxDamageTest, SharedSubtreeIsWalkedTwiceAndTheWalkEnds) {
  std::string bytes = good_;
  ntx::Store32(U(bytes, Slot(kRoot, 1)), 1024);  // leaf 0 again in place of leaf 1
  auto got = Exercise(bytes).forward;
  EXPECT_EQ(got.size(), kCount - LeafCount(1) + LeafCount(0));
}

TEST_F(NtxDamageTest, PagesThatCannotBeUnderstoodStopTheWalkAsDamage) {
  struct Case {
    const char* what;
    size_t at;  // offset in the file of the u16 to change
    uint16_t value;
  };
  const Case leaf_cases[] = {
      {"count above max item", 2048, 56},
      {"count far above max item", 2048, 0xFFFF},
      {"slot in the offset array", 2048 + 2 + 2 * 3, 20},
      {"slot at the count", 2048 + 2, 0},
      {"slot past the page", 2048 + 2 + 2 * 5, uint16_t(1024 - kItem + 1)},
      {"slot far past the page", 2048 + 2, 0xFFFF},
  };
  for (const Case& c : leaf_cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good_;
    ntx::Store16(U(bytes, c.at), c.value);
    Walk walk = Exercise(bytes);
    EXPECT_EQ(walk.forward, BeforeLeaf(1));
    EXPECT_TRUE(walk.damaged);
  }
  // The last slot that still fits is fine.
  std::string bytes = good_;
  ntx::Store16(U(bytes, 2048 + 2), uint16_t(1024 - kItem));
  Walk walk = Exercise(bytes);
  EXPECT_EQ(walk.forward.size(), kCount);
  EXPECT_FALSE(walk.damaged);
}

TEST_F(NtxDamageTest, PageCutOffWhileOpenIsDamage) {
  const std::string path = dir_.File("X.ntx");
  ntxtest::WriteFile(path, good_);
  auto index = ntxtest::OpenOk(path);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->First());
  std::error_code error;
  std::filesystem::resize_file(path, 3 * 1024, error);
  if (error) GTEST_SKIP() << "the system does not let an index held for exclusive use be cut";
  // Leaf 0 and the root are cached; the third leaf is gone.
  std::vector<Entry> got;
  for (bool ok = index->First(); ok; ok = index->Next()) {
    got.push_back({std::string(index->key()), index->recno()});
  }
  EXPECT_TRUE(index->damaged());
  EXPECT_EQ(got, BeforeLeaf(2));
}

TEST_F(NtxDamageTest, RecordNumbersAreReturnedAsStored) {
  std::string bytes = good_;
  ntx::Store32(U(bytes, Slot(1024, 0) + 4), 0);
  ntx::Store32(U(bytes, Slot(kRoot, 0) + 4), 999999);
  auto got = Exercise(bytes).forward;
  ASSERT_EQ(got.size(), kCount);
  EXPECT_EQ(got[0].recno, 0u);
  EXPECT_EQ(got[LeafCount(0)].recno, 999999u);
}

TEST(NtxDeepFileTest, ChainDeeperThanAnyTreeEnds) {
  // 200 pages, each with one entry whose child is the next page: a chain far
  // deeper than a real tree, walked only down to the depth bound.
  ScratchDir dir;
  ForgeHeader h;
  h.key_size = 8;
  std::string bytes = ntxtest::ForgeHeaderPage(h);
  const int m = ntx::MaxItemFor(8);
  for (uint32_t p = 1; p <= 200; ++p) {
    uint32_t child = p < 200 ? (p + 1) * 1024 : 0;
    bytes += ntxtest::ForgePage(m, 8, {{child, p, "K" + std::to_string(1000 + p)}}, 0);
  }
  ntxtest::WriteFile(dir.File("C.ntx"), bytes);
  auto index = ntxtest::OpenOk(dir.File("C.ntx"));
  ASSERT_TRUE(index);
  EXPECT_TRUE(ntxtest::WalkForward(*index).empty());
  EXPECT_TRUE(index->damaged());
  // Backward, each page's entry comes before the chain below it: the walk
  // gets down to the depth bound.
  EXPECT_LT(ntxtest::WalkBackward(*index).size(), 200u);
  EXPECT_TRUE(index->damaged());
  EXPECT_FALSE(index->SeekFirstAtLeast("K"));
  EXPECT_TRUE(index->damaged());
}

}  // namespace
}  // namespace tabrin::data
