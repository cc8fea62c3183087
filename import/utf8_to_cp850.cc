#include "import/utf8_to_cp850.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/code_page_850.h"

namespace tabrin::import {
namespace {

// The way back from code page 850's table: the byte of each character below
// U+0100 (0 where 850 has none), and the few characters above it that 850
// has (ı, ƒ, ‗, box drawing), sorted for a binary search.
struct ByteOf {
  char32_t cp;
  uint8_t byte;
};
constexpr std::array<uint8_t, 256> MakeLatin1Bytes() {
  std::array<uint8_t, 256> t{};
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t cp = kCodePage850High[b - 0x80];
    if (cp < 0x100) t[cp] = static_cast<uint8_t>(b);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kLatin1Bytes = MakeLatin1Bytes();

constexpr size_t CountAbove0xFF() {
  size_t n = 0;
  for (char32_t cp : kCodePage850High) n += cp >= 0x100;
  return n;
}
constexpr std::array<ByteOf, CountAbove0xFF()> MakeHighBytes() {
  std::array<ByteOf, CountAbove0xFF()> t{};
  size_t n = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t cp = kCodePage850High[b - 0x80];
    if (cp >= 0x100) t[n++] = {cp, static_cast<uint8_t>(b)};
  }
  std::sort(t.begin(), t.end(), [](ByteOf a, ByteOf b) { return a.cp < b.cp; });
  return t;
}
constexpr auto kHighBytes = MakeHighBytes();

struct StandIn {
  char32_t cp;
  const char* text;
};
constexpr StandIn kLetters[] = {
#include "import/transliteration_table.inc"
};
// Signs that names are written with now and then.
constexpr StandIn kSigns[] = {
    {0x02B9, "'"},  {0x02BB, "'"},  {0x02BC, "'"},  {0x2002, " "},   {0x2003, " "},
    {0x2009, " "},  {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},   {0x2013, "-"},
    {0x2014, "-"},  {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},   {0x201B, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x2026, "..."}, {0x2032, "'"},
};

template <size_t N>
const char* Find(const StandIn (&table)[N], char32_t cp) {
  const StandIn* it =
      std::lower_bound(table, table + N, cp, [](const StandIn& e, char32_t c) { return e.cp < c; });
  return it != table + N && it->cp == cp ? it->text : nullptr;
}

const char* StandInOf(char32_t cp) {
  const char* t = Find(kLetters, cp);
  return t != nullptr ? t : Find(kSigns, cp);
}

int Cp850Byte(char32_t cp) {
  if (cp < 0x100) return kLatin1Bytes[cp] != 0 ? kLatin1Bytes[cp] : -1;
  const ByteOf* it = std::lower_bound(kHighBytes.begin(), kHighBytes.end(), cp,
                                      [](ByteOf e, char32_t c) { return e.cp < c; });
  return it != kHighBytes.end() && it->cp == cp ? it->byte : -1;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at the start of `s` (not ASCII): its code point and
// length, or length n with cp = -1 for a malformed part of n bytes (the
// longest start of a valid sequence, at least one byte).
struct Decoded {
  int32_t cp;
  size_t size;
};
Decoded DecodeOne(const unsigned char* s, size_t left) {
  const unsigned char c = s[0];
  size_t need;
  int32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return {-1, 1};
  }
  for (size_t i = 1; i <= need; ++i) {
    if (i >= left) return {-1, i};
    const unsigned char d = s[i];
    if (i == 1 ? (d < lo || d > hi) : !IsContinuation(d)) return {-1, i};
    cp = (cp << 6) | (d & 0x3F);
  }
  return {cp, need + 1};
}

}  // namespace

void AppendAsCp850(std::string_view utf8, std::string* out, Conversions* counts) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    while (run < n && s[run] < 0x80) ++run;
    out->append(utf8.data() + i, run - i);
    i = run;
    if (i == n) break;
    const Decoded d = DecodeOne(s + i, n - i);
    i += d.size;
    if (d.cp < 0) {
      out->push_back('?');
      ++counts->unmappable;
      continue;
    }
    const char32_t cp = static_cast<char32_t>(d.cp);
    if (const int b = Cp850Byte(cp); b >= 0) {
      out->push_back(static_cast<char>(b));
      ++counts->converted;
    } else if (cp >= 0x300 && cp <= 0x36F) {
      ++counts->transliterated;
    } else if (const char* t = StandInOf(cp)) {
      out->append(t);
      ++counts->transliterated;
    } else {
      out->push_back('?');
      ++counts->unmappable;
    }
  }
}

}  // namespace tabrin::import
