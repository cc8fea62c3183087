// Colour strings: the grammar that fills the console's colour table, and the
// canonical form that gives a table back as a string.
//
// A string is a list of pairs separated by commas; pair i sets slot i + 1.
// Inside a pair, read left to right without regard to letter case:
//   B, G, R   add 1, 2, 4 to the colour being built (so BG is 3, RB is 5;
//             a repeated letter adds again, and the sum wraps at 16)
//   W, N      set the colour being built to 7 or 0
//   digits    a run of up to six sets it to the number modulo 16 (a longer
//             run starts a new number after the sixth digit)
//   /         the colour built so far is the foreground; what follows builds
//             the background (a second "/" in the same pair is skipped)
//   +, *      bright foreground, bright background, wherever they stand
//   I         inverse: foreground and background trade places at the end of
//             the pair, bright bits included
//   U, X      underline and blank have no cell attribute to map to on a
//             colour display; they are accepted and have no effect
// Everything else, blanks included, is skipped. A pair without "/" has
// background 0. An empty pair (nothing but blanks) leaves its slot alone.
//
// The declarations are in screen/console.h, beside the Console that owns the
// table.
#include <string>
#include <string_view>
#include <vector>

#include "base/upper_ascii.h"
#include "screen/console.h"

namespace tabrin::screen {
namespace {

constexpr size_t kFixedSlots = 5;
constexpr uint8_t kResetTable[kFixedSlots] = {0x07, 0x70, 0x00, 0x00, 0x07};
constexpr int kMaxDigits = 6;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The attribute byte of one non-empty pair.
uint8_t ParsePair(std::string_view pair) {
  int building = 0;
  int foreground = 0;
  bool slash = false;
  bool bright_fg = false;
  bool bright_bg = false;
  bool inverse = false;
  for (size_t i = 0; i < pair.size(); ++i) {
    const char c = UpperAscii(pair[i]);
    switch (c) {
      case 'B':
        building = (building + 1) % 16;
        break;
      case 'G':
        building = (building + 2) % 16;
        break;
      case 'R':
        building = (building + 4) % 16;
        break;
      case 'W':
        building = 7;
        break;
      case 'N':
        building = 0;
        break;
      case '+':
        bright_fg = true;
        break;
      case '*':
        bright_bg = true;
        break;
      case 'I':
        inverse = true;
        break;
      case 'U':
      case 'X':
        break;
      case '/':
        if (!slash) {
          slash = true;
          foreground = building;
          building = 0;
        }
        break;
      default:
        if (c >= '0' && c <= '9') {
          long value = 0;
          int digits = 0;
          while (i < pair.size() && digits < kMaxDigits && pair[i] >= '0' && pair[i] <= '9') {
            value = value * 10 + (pair[i] - '0');
            ++digits;
            ++i;
          }
          --i;  // the loop's own ++i steps past the last digit
          building = static_cast<int>(value % 16);
        }
        break;
    }
  }
  int background = 0;
  if (slash) {
    background = building;
  } else {
    foreground = building;
  }
  uint8_t attr = static_cast<uint8_t>((background << 4) | foreground);
  if (bright_fg) attr |= 0x08;
  if (bright_bg) attr |= 0x80;
  if (inverse) attr = static_cast<uint8_t>((attr << 4) | (attr >> 4));
  return attr;
}

void AppendColorLetters(std::string& out, int colour) {
  colour &= 7;
  if (colour == 0) {
    out += 'N';
  } else if (colour == 7) {
    out += 'W';
  } else {
    if (colour & 1) out += 'B';
    if (colour & 2) out += 'G';
    if (colour & 4) out += 'R';
  }
}

}  // namespace

void ApplyColorString(std::vector<uint8_t>& table, std::string_view colors) {
  if (table.size() < kFixedSlots) table.resize(kFixedSlots, 0);
  if (colors.empty()) {
    for (size_t i = 0; i < kFixedSlots; ++i) table[i] = kResetTable[i];
  }
  size_t pairs = 0;
  size_t start = 0;
  while (true) {
    size_t comma = colors.find(',', start);
    std::string_view pair = Trim(colors.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (pairs >= table.size()) table.push_back(0);
    if (!pair.empty()) table[pairs] = ParsePair(pair);
    ++pairs;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Strings of up to three pairs are the common "standard, enhanced[, border]"
  // settings; the unselected colour follows the enhanced one for them.
  if (pairs <= 3) table[4] = table[1];
}

std::string CanonicalColorString(const std::vector<uint8_t>& table) {
  std::string out;
  for (size_t i = 0; i < table.size(); ++i) {
    if (i > 0) out += ',';
    uint8_t attr = table[i];
    AppendColorLetters(out, attr);
    if (attr & 0x08) out += '+';
    out += '/';
    AppendColorLetters(out, attr >> 4);
    if (attr & 0x80) out += '*';
  }
  return out;
}

std::string Console::ColorPair(std::string_view colors, int n) {
  if (n < 0) return "";
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    size_t comma = colors.find(',', start);
    if (comma == std::string_view::npos) return "";
    start = comma + 1;
  }
  size_t comma = colors.find(',', start);
  return std::string(Trim(colors.substr(
      start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
}

std::string Console::SetColor(std::string_view colors) {
  std::string previous = CanonicalColorString(colors_);
  ApplyColorString(colors_, colors);
  return previous;
}

std::string Console::CurrentColor() const { return CanonicalColorString(colors_); }

uint8_t Console::SlotAttr(int slot) const {
  if (slot < 1 || static_cast<size_t>(slot) > colors_.size()) return 0;
  return colors_[slot - 1];
}

}  // namespace tabrin::screen
