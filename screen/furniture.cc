#include "screen/furniture.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tabrin::screen {
namespace {

constexpr int kTitleRow = 1;
constexpr int kTitleWidth = 78;  // the title's inner width, between its two edge blanks
constexpr int kFrameTop = 2;
constexpr int kFrameBottom = 23;
constexpr int kFrameLeft = 0;
constexpr int kFrameRight = 79;
constexpr int kNoticeTop = 11;
constexpr int kNoticeBottom = 13;
constexpr int kNoticeSpan = 76;  // 80 columns less the box's two edges and two blanks
constexpr int kDoubleStyle = 2;
constexpr int kSingleStyle = 1;

}  // namespace

int PRES1(Console& console, std::string_view left, std::string_view right) {
  RoutineFrame frame(console.chain(), "PRES1", __LINE__);
  const std::string COLANT = console.CurrentColor();
  console.Clear();
  console.MoveCursor(0, 0);
  const long blanks =
      kTitleWidth - static_cast<long>(left.size()) - static_cast<long>(right.size());
  std::string TITULO = " ";
  TITULO += left;
  if (blanks > 0) TITULO.append(static_cast<size_t>(blanks), ' ');
  TITULO += right;
  TITULO += ' ';
  console.SetColor("N/BG");
  console.WriteAt(kTitleRow, 0, TITULO);
  console.SetColor("BG/B");
  console.DrawBox(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, kDoubleStyle);
  console.SetColor(COLANT);
  return 0;
}

int MENS(Console& console, int row, int col, std::string_view key, std::string_view label) {
  RoutineFrame frame(console.chain(), "MENS", __LINE__);
  const std::string COLANT = console.CurrentColor();
  console.SetColor("N/BG");
  console.WriteAt(row, col, key);
  console.SetColor("W/B");
  // One cell is skipped, not written: it keeps what the screen showed.
  console.WriteAt(row, console.cursor_col() + 1, label);
  console.SetColor(COLANT);
  return 0;
}

int AVISO(Console& console, std::string_view message) {
  RoutineFrame frame(console.chain(), "AVISO", __LINE__);
  const std::string COLANT = console.CurrentColor();
  // Held to a size that keeps the column arithmetic in range; such a box
  // lies far beyond the screen's edge either way.
  const int LA = static_cast<int>(std::min<size_t>(message.size(), 1u << 20));
  // Integer division truncates toward zero, as the centring wants. A message
  // too long for the screen still starts its box at column 0, so that its
  // left edge and the start of the text stay visible.
  int PIR = (kNoticeSpan - LA) / 2;
  if (PIR < 0) PIR = 0;
  const int right = PIR + LA + 3;
  console.Clear(kNoticeTop, PIR, kNoticeBottom, right);
  console.MoveCursor(kNoticeTop, PIR);
  console.SetColor("G*");
  console.DrawBox(kNoticeTop, PIR, kNoticeBottom, right, kSingleStyle);
  std::string text = " ";
  text += message;
  text += ' ';
  console.WriteAt(kNoticeTop + 1, PIR + 1, text);
  console.SetColor(COLANT);
  return 0;
}

std::string RELLD(std::string_view text, int width) {
  if (width <= 0) return "";
  const size_t w = static_cast<size_t>(width);
  if (text.size() < w) return std::string(text) + std::string(w - text.size(), ' ');
  return std::string(text.substr(0, w));
}

}  // namespace tabrin::screen
