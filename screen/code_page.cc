#include "screen/code_page.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/code_page_850.h"

namespace tabrin::screen {
namespace {

// Glyphs of 0x00-0x1F (the "graphic" forms of the control bytes, the same
// in both code pages) and of 0x80-0xFF in each; 0x20-0x7E are ASCII and 0x7F
// is the house.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHigh437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Stand-ins, byte by byte: D() is a character of the DEC special graphics
// set (shown after ESC ( 0), A() plain ASCII. Double and mixed lines fall back to the single line
// of the same shape: j ┘, k ┐, l ┌, m └, n ┼, q ─, t ├, u ┤, v ┴, w ┬, x │, a ▒, ` ◆, f °, g ±, y
// ≤, z ≥, { π, } £, ~ ·.
struct FallbackEntry {
  char ch;
  bool dec;
};
constexpr FallbackEntry A(char c) { return {c, false}; }
constexpr FallbackEntry D(char c) { return {c, true}; }

constexpr FallbackEntry kFallbackLow[32] = {
    A(' '), A('?'), A('?'), A('?'), D('`'), A('?'), A('?'), A('*'),  // 0x00
    A('?'), A('o'), A('?'), A('?'), A('?'), A('?'), A('?'), A('*'),  //
    A('>'), A('<'), A('|'), A('!'), A('?'), A('?'), A('-'), A('|'),  // 0x10
    A('^'), A('v'), A('>'), A('<'), A('?'), A('-'), A('^'), A('v'),  //
};
constexpr FallbackEntry kFallbackHigh437[128] = {
    A('C'), A('u'), A('e'), A('a'), A('a'), A('a'), A('a'), A('c'),  // 0x80
    A('e'), A('e'), A('e'), A('i'), A('i'), A('i'), A('A'), A('A'),  //
    A('E'), A('?'), A('?'), A('o'), A('o'), A('o'), A('u'), A('u'),  // 0x90
    A('y'), A('O'), A('U'), A('c'), D('}'), A('Y'), A('P'), A('f'),  //
    A('a'), A('i'), A('o'), A('u'), A('n'), A('N'), A('a'), A('o'),  // 0xA0
    A('?'), A('-'), A('-'), A('?'), A('?'), A('!'), A('<'), A('>'),  //
    D('a'), D('a'), D('a'), D('x'), D('u'), D('u'), D('u'), D('k'),  // 0xB0
    D('k'), D('u'), D('x'), D('k'), D('j'), D('j'), D('j'), D('k'),  //
    D('m'), D('v'), D('w'), D('t'), D('q'), D('n'), D('t'), D('t'),  // 0xC0
    D('m'), D('l'), D('v'), D('w'), D('t'), D('q'), D('n'), D('v'),  //
    D('v'), D('w'), D('w'), D('m'), D('m'), D('l'), D('l'), D('n'),  // 0xD0
    D('n'), D('j'), D('l'), A('#'), A('#'), A('#'), A('#'), A('#'),  //
    A('a'), A('B'), A('G'), D('{'), A('S'), A('s'), A('u'), A('t'),  // 0xE0
    A('F'), A('O'), A('O'), A('d'), A('8'), A('o'), A('e'), A('n'),  //
    A('='), D('g'), D('z'), D('y'), A('('), A(')'), A('/'), A('~'),  // 0xF0
    D('f'), A('.'), D('~'), A('v'), A('n'), A('2'), A('#'), A(' '),  //
};

constexpr FallbackEntry kFallbackHigh850[128] = {
    A('C'), A('u'), A('e'), A('a'), A('a'), A('a'), A('a'), A('c'),   // 0x80
    A('e'), A('e'), A('e'), A('i'), A('i'), A('i'), A('A'), A('A'),   //
    A('E'), A('?'), A('?'), A('o'), A('o'), A('o'), A('u'), A('u'),   // 0x90
    A('y'), A('O'), A('U'), A('o'), D('}'), A('O'), A('x'), A('f'),   //
    A('a'), A('i'), A('o'), A('u'), A('n'), A('N'), A('a'), A('o'),   // 0xA0
    A('?'), A('R'), A('-'), A('?'), A('?'), A('!'), A('<'), A('>'),   //
    D('a'), D('a'), D('a'), D('x'), D('u'), A('A'), A('A'), A('A'),   // 0xB0
    A('c'), D('u'), D('x'), D('k'), D('j'), A('c'), A('Y'), D('k'),   //
    D('m'), D('v'), D('w'), D('t'), D('q'), D('n'), A('a'), A('A'),   // 0xC0
    D('m'), D('l'), D('v'), D('w'), D('t'), D('q'), D('n'), A('?'),   //
    A('d'), A('D'), A('E'), A('E'), A('E'), A('i'), A('I'), A('I'),   // 0xD0
    A('I'), D('j'), D('l'), A('#'), A('#'), A('|'), A('I'), A('#'),   //
    A('O'), A('B'), A('O'), A('O'), A('o'), A('O'), A('u'), A('p'),   // 0xE0
    A('P'), A('U'), A('U'), A('U'), A('y'), A('Y'), A('-'), A('\''),  //
    A('-'), D('g'), A('_'), A('?'), A('P'), A('S'), A('/'), A(','),   // 0xF0
    D('f'), A('"'), D('~'), A('1'), A('3'), A('2'), A('#'), A(' '),   //
};

struct Utf8Form {
  std::array<char, 3> bytes;
  uint8_t size;
};

constexpr Utf8Form EncodeUtf8(char32_t cp) {
  Utf8Form f{};
  if (cp < 0x80) {
    f.bytes[0] = static_cast<char>(cp);
    f.size = 1;
  } else if (cp < 0x800) {
    f.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    f.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    f.size = 2;
  } else {  // every glyph of the code pages lies below U+10000
    f.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    f.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    f.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    f.size = 3;
  }
  return f;
}

constexpr const char32_t* HighGlyphs(CodePage page) {
  return page == CodePage::k850 ? kCodePage850High : kHigh437;
}

constexpr char32_t Glyph(CodePage page, int byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return static_cast<char32_t>(byte);
  if (byte == 0x7F) return 0x2302;
  return HighGlyphs(page)[byte - 0x80];
}

constexpr std::array<Utf8Form, 256> MakeUtf8Table(CodePage page) {
  std::array<Utf8Form, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = EncodeUtf8(Glyph(page, b));
  return table;
}
constexpr std::array<Utf8Form, 256> kUtf8Of437 = MakeUtf8Table(CodePage::k437);
constexpr std::array<Utf8Form, 256> kUtf8Of850 = MakeUtf8Table(CodePage::k850);

using ReverseEntry = std::pair<char32_t, uint8_t>;

// Sorted by code point for a binary search.
std::vector<ReverseEntry> MakeReverseTable(CodePage page) {
  std::vector<ReverseEntry> t;
  // Byte 0x00 shows as a blank but a typed blank is 0x20: start at 0x01 and
  // put U+0020 in the place 0x00 would take.
  t.push_back({0x20, 0x20});
  for (int b = 1; b < 256; ++b) t.push_back({Glyph(page, b), static_cast<uint8_t>(b)});
  t.push_back({0x03BC, 0xE6});  // Greek small mu, twin of the micro sign
  t.push_back({0x03B2, 0xE1});  // Greek small beta, drawn like sharp s
  if (page == CodePage::k437) {
    t.push_back({0x2126, 0xEA});  // ohm sign, twin of capital omega
    t.push_back({0x2211, 0xE4});  // n-ary summation, twin of capital sigma
  }
  std::sort(t.begin(), t.end());
  // Code page 850 shows the pilcrow and the section sign twice: as the
  // graphic forms of 0x14 and 0x15 and as the characters 0xF4 and 0xF5. A
  // typed one is the character (the higher byte, last of its code point).
  std::vector<ReverseEntry> unique;
  for (const ReverseEntry& e : t) {
    if (!unique.empty() && unique.back().first == e.first) {
      unique.back() = e;
    } else {
      unique.push_back(e);
    }
  }
  return unique;
}

const std::vector<ReverseEntry>& ReverseTable(CodePage page) {
  static const std::vector<ReverseEntry> of437 = MakeReverseTable(CodePage::k437);
  static const std::vector<ReverseEntry> of850 = MakeReverseTable(CodePage::k850);
  return page == CodePage::k850 ? of850 : of437;
}

}  // namespace

CodePage CodePageNumbered(int number) { return number == 850 ? CodePage::k850 : CodePage::k437; }

char32_t ToUnicode(CodePage page, uint8_t byte) { return Glyph(page, byte); }

int FromUnicode(CodePage page, char32_t cp) {
  if (cp > 0x20 && cp < 0x7F) return static_cast<int>(cp);
  const auto& table = ReverseTable(page);
  auto it = std::lower_bound(table.begin(), table.end(), ReverseEntry{cp, 0});
  if (it == table.end() || it->first != cp) return -1;
  return it->second;
}

void AppendUtf8(CodePage page, uint8_t byte, std::string* out) {
  const Utf8Form& f = (page == CodePage::k850 ? kUtf8Of850 : kUtf8Of437)[byte];
  out->append(f.bytes.data(), f.size);
}

GlyphFallback AsciiFallback(CodePage page, uint8_t byte) {
  if (byte < 0x20) return {kFallbackLow[byte].ch, kFallbackLow[byte].dec};
  if (byte < 0x7F) return {static_cast<char>(byte), false};
  if (byte == 0x7F) return {'?', false};
  const FallbackEntry& e =
      (page == CodePage::k850 ? kFallbackHigh850 : kFallbackHigh437)[byte - 0x80];
  return {e.ch, e.dec};
}

}  // namespace tabrin::screen
