// Helpers for the NTX reader and builder tests: a scratch directory, key
// sets, reading an index back, checking a file's tree shape page by page,
// and forging files the way another writer might lay them out.
#ifndef TABRIN_DATA_TESTS_NTX_TEST_SUPPORT_H_
#define TABRIN_DATA_TESTS_NTX_TEST_SUPPORT_H_

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/ntx_build.h"
#include "data/ntx_format.h"
#include "data/ntx_index.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_temp_dir.h"

namespace tabrin::data::ntxtest {

struct Entry {
  std::string key;
  uint32_t recno;
  bool operator==(const Entry& o) const { return key == o.key && recno == o.recno; }
  bool operator<(const Entry& o) const {
    int c = std::memcmp(key.data(), o.key.data(), std::min(key.size(), o.key.size()));
    if (c != 0) return c < 0;
    if (key.size() != o.key.size()) return key.size() < o.key.size();
    return recno < o.recno;
  }
};

// A fresh directory (the shared ScopedTempDir, so also the current one),
// and the names it holds.
class ScratchDir {
 public:
  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Every name in the directory except . and .., sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path(), ec)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  testsupport::ScopedTempDir dir_;
};

// A cheap key for record r: varied enough to need real sorting.
inline void HashKey(uint32_t recno, char* out, int k) {
  uint64_t h = recno * 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < k; ++i) {
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    out[i] = char('A' + (h >> 59));
  }
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// False where it cannot be written (Windows: a file held for exclusive use).
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return static_cast<bool>(out);
}

// Keys of `n` records, `key_size` bytes each, drawn from a small alphabet
// (with bytes >= 0x80 among them) so that equal keys and long shared
// prefixes occur; record r's key is keys[r - 1].
inline std::vector<std::string> MakeKeys(uint32_t n, int key_size, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  static const char kAlphabet[] = "ABCZ \x80\xA5\xFF";
  std::vector<std::string> keys(n);
  for (auto& key : keys) {
    key.assign(size_t(key_size), ' ');
    // Few distinct leading bytes: many duplicates and ties on long prefixes.
    int live = 1 + int(rng() % 3);
    for (int i = 0; i < key_size && i < live; ++i) key[size_t(i)] = kAlphabet[rng() % 8];
  }
  return keys;
}

inline KeySource SourceOf(const std::vector<std::string>& keys) {
  return [&keys](uint32_t recno, char* out) {
    const std::string& k = keys.at(recno - 1);
    std::memcpy(out, k.data(), k.size());
  };
}

// The same keys a range of records at a time, and for chosen records.
inline KeyRangeSource RangeSourceOf(const std::vector<std::string>& keys) {
  return [&keys](uint32_t first, uint32_t count, char* out) {
    for (uint32_t i = 0; i < count; ++i) {
      const std::string& k = keys.at(first - 1 + i);
      std::memcpy(out, k.data(), k.size());
      out += k.size();
    }
  };
}
inline KeyListSource ListSourceOf(const std::vector<std::string>& keys) {
  return [&keys](const uint32_t* recnos, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) {
      const std::string& k = keys.at(recnos[i] - 1);
      std::memcpy(out, k.data(), k.size());
      out += k.size();
    }
  };
}

inline std::vector<Entry> Sorted(const std::vector<std::string>& keys) {
  std::vector<Entry> entries;
  for (size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], uint32_t(i + 1)});
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Every entry from First to the end; at most `limit` (a damaged file that
// shares subtrees could repeat entries, so tests bound their walks).
inline std::vector<Entry> WalkForward(NtxIndex& index, size_t limit = 10'000'000) {
  std::vector<Entry> out;
  for (bool ok = index.First(); ok && out.size() < limit; ok = index.Next()) {
    out.push_back({std::string(index.key()), index.recno()});
  }
  return out;
}
inline std::vector<Entry> WalkBackward(NtxIndex& index, size_t limit = 10'000'000) {
  std::vector<Entry> out;
  for (bool ok = index.Last(); ok && out.size() < limit; ok = index.Prev()) {
    out.push_back({std::string(index.key()), index.recno()});
  }
  return out;
}

inline std::unique_ptr<NtxIndex> OpenOk(const std::string& path) {
  std::unique_ptr<NtxIndex> index;
  if (!NtxIndex::Open(testsupport::SystemEnv(), path, &index).ok()) index.reset();
  return index;
}

// ---- Forging files --------------------------------------------------------

struct ForgeItem {
  uint32_t child = 0;  // page offset
  uint32_t recno = 0;
  std::string key;
};

// A node page: `items` are the entries, `rightmost` the extra child. The
// item slots are laid out in the order `slot_order` gives (slot_order[i] is
// the slot of logical position i; empty: slot i), as a writer that updates
// in place might leave them.
inline std::string ForgePage(int max_item, int key_size, const std::vector<ForgeItem>& items,
                             uint32_t rightmost, std::vector<int> slot_order = {}) {
  std::string page(ntx::kPageSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(page.data());
  const size_t item_size = size_t(key_size) + 8;
  const size_t first = ntx::FirstSlotOffset(max_item);
  if (slot_order.empty()) {
    for (int s = 0; s <= max_item; ++s) slot_order.push_back(s);
  }
  ntx::Store16(p, uint16_t(items.size()));
  for (int pos = 0; pos <= max_item; ++pos) {
    ntx::Store16(p + 2 + 2 * pos, uint16_t(first + size_t(slot_order[size_t(pos)]) * item_size));
  }
  for (size_t pos = 0; pos <= items.size(); ++pos) {
    unsigned char* item = p + first + size_t(slot_order[pos]) * item_size;
    if (pos == items.size()) {
      ntx::Store32(item, rightmost);
      break;
    }
    ntx::Store32(item, items[pos].child);
    ntx::Store32(item + 4, items[pos].recno);
    std::string key = items[pos].key;
    key.resize(size_t(key_size), ' ');
    std::memcpy(item + 8, key.data(), size_t(key_size));
  }
  return page;
}

struct ForgeHeader {
  uint16_t signature = 6;
  uint16_t version = 1;
  uint32_t root = 1024;
  uint32_t free_list = 0;
  int key_size = 8;
  int item_size = -1;  // -1: key size + 8
  int max_item = -1;   // -1: the most that fits
  int half_page = -1;  // -1: max item / 2
  std::string key_expression = "UPPER(JUG)";
  bool unique = false;
  bool descending = false;
  std::string condition;
};

inline std::string ForgeHeaderPage(const ForgeHeader& h) {
  std::string page(ntx::kPageSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(page.data());
  int max_item = h.max_item >= 0 ? h.max_item : ntx::MaxItemFor(h.key_size);
  ntx::Store16(p + ntx::kSignatureAt, h.signature);
  ntx::Store16(p + ntx::kVersionAt, h.version);
  ntx::Store32(p + ntx::kRootAt, h.root);
  ntx::Store32(p + ntx::kFreeListAt, h.free_list);
  ntx::Store16(p + ntx::kItemSizeAt, uint16_t(h.item_size >= 0 ? h.item_size : h.key_size + 8));
  ntx::Store16(p + ntx::kKeySizeAt, uint16_t(h.key_size));
  ntx::Store16(p + ntx::kMaxItemAt, uint16_t(max_item));
  ntx::Store16(p + ntx::kHalfPageAt, uint16_t(h.half_page >= 0 ? h.half_page : max_item / 2));
  std::memcpy(p + ntx::kKeyExpressionAt, h.key_expression.data(),
              std::min<size_t>(h.key_expression.size(), 256));
  p[ntx::kUniqueAt] = h.unique;
  p[ntx::kDescendingAt] = h.descending;
  std::memcpy(p + ntx::kConditionAt, h.condition.data(), std::min<size_t>(h.condition.size(), 256));
  return page;
}

}  // namespace tabrin::data::ntxtest

#endif  // TABRIN_DATA_TESTS_NTX_TEST_SUPPORT_H_
