#include "bench/name_order.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "base/upper_ascii.h"

namespace tabrin::bench {

std::vector<uint32_t> NameOrder(const Names& names) {
  struct Entry {
    char key[kNameWidth];
    uint32_t recno;
  };
  std::vector<Entry> entries(names.count);
  for (uint32_t r = 1; r <= names.count; ++r) {
    Entry& e = entries[r - 1];
    std::memcpy(e.key, names.name(r), kNameWidth);
    UpperAsciiInPlace(e.key, kNameWidth);
    e.recno = r;
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = std::memcmp(a.key, b.key, kNameWidth);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  std::vector<uint32_t> order(names.count);
  for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].recno;
  return order;
}

size_t FirstMatch(const Names& names, const std::vector<uint32_t>& order, std::string_view text) {
  for (size_t i = 0; i < order.size(); ++i) {
    if (ContainsUpper(names.name(order[i]), text)) return i;
  }
  return order.size();
}

namespace {

// Replaces the last byte of the name's first occurrence of `text` with a
// letter the text does not end in (the case kept), until no occurrence is
// left; false if that cannot be done in a name's worth of steps.
bool BreakOccurrences(unsigned char* name, std::string_view text) {
  const char replacement = text.back() == 'Q' ? 'X' : 'Q';
  const auto same = [](unsigned char n, char t) { return UpperAscii(static_cast<char>(n)) == t; };
  for (uint32_t step = 0; step < kNameWidth; ++step) {
    unsigned char* const end = name + kNameWidth;
    unsigned char* const at = std::search(name, end, text.begin(), text.end(), same);
    if (at == end) return true;
    unsigned char& c = at[text.size() - 1];
    const bool lower = c >= 'a' && c <= 'z';
    c = static_cast<unsigned char>(lower ? replacement - 'A' + 'a' : replacement);
  }
  return false;
}

}  // namespace

std::vector<uint32_t> PushFirstMatchDown(std::vector<unsigned char>& packed, std::string_view text,
                                         size_t depth) {
  const Names names{packed.data(), kNameWidth, static_cast<uint32_t>(packed.size() / kNameWidth)};
  std::set<uint32_t> changed;
  // Each round moves the changed names a little in the order, so that names
  // from beyond `depth` may come up into it: a few rounds settle it.
  for (int round = 0; round < 50; ++round) {
    const std::vector<uint32_t> order = NameOrder(names);
    size_t at = FirstMatch(names, order, text);
    if (at >= std::min(depth, order.size())) break;
    for (; at < depth && at < order.size(); ++at) {
      unsigned char* name = packed.data() + uint64_t{order[at] - 1} * kNameWidth;
      if (ContainsUpper(name, text) && BreakOccurrences(name, text)) changed.insert(order[at]);
    }
  }
  // The names after `depth` may hold no match for a long way (the first
  // letters of the order come from few federations): the first name from
  // `depth` on with room for the text in its trailing blanks gets it there,
  // which leaves its place in the order as it was.
  const std::vector<uint32_t> order = NameOrder(names);
  for (size_t at = depth; at < FirstMatch(names, order, text); ++at) {
    unsigned char* name = packed.data() + uint64_t{order[at] - 1} * kNameWidth;
    const size_t room = kNameWidth - text.size();
    if (std::all_of(name + room - 1, name + kNameWidth, [](unsigned char c) { return c == ' '; })) {
      std::memcpy(name + room, text.data(), text.size());
      changed.insert(order[at]);
      break;
    }
  }
  return {changed.begin(), changed.end()};
}

}  // namespace tabrin::bench
