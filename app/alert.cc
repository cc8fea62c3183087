/*
 * Works out where a message box goes, draws it and runs a key loop until the user answers. Alert
 * gets one AlertLayout from LayOutAlert and uses it for saving, drawing and hit testing, so all of
 * them agree on the cells. SplitAlertText cuts the text at semicolons and BreakLine then narrows
 * each piece. Choice numbers count from 1 because 0 means that the box ended without a choice.
 */
#include "app/alert.h"

#include <algorithm>

#include "base/upper_ascii.h"
#include "screen/key_codes.h"

namespace tabrin::app {
namespace {

// The single frame characters and a blank fill: the box wipes out what it
// covers.
constexpr char kFrame[] = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";

// Masks to 0..255 because char may be signed, and a high byte would then turn negative and never
// equal a key code. Codes outside a byte pass through unchanged.
int UpperByte(int c) { return c >= 0 && c < 256 ? UpperAscii(static_cast<char>(c)) & 0xFF : c; }

std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

// Pushes at least one line, so an empty piece gives an empty line. Each pass drops at least one
// character, which ends the loop: 60 letters without a blank give lines of 58 and 2.
void BreakLine(std::string_view line, std::vector<std::string>& out) {
  while (static_cast<int>(line.size()) > kAlertLineWidth) {
    std::string_view window = line.substr(0, kAlertLineWidth);
    size_t brk = window.find_last_of(" \t");
    if (brk == std::string_view::npos) {
      out.push_back(TrimRight(window));
      line = line.substr(kAlertLineWidth);
    } else {
      out.push_back(TrimRight(line.substr(0, brk)));
      line = line.substr(brk + 1);
    }
  }
  out.emplace_back(line);
}

// Toward zero, as the layout rules take integer parts.
int IntPart(double v) { return static_cast<int>(v); }

void DrawChoice(screen::Console& console, const AlertLayout& layout, int index, bool current) {
  const std::string cell = " " + layout.choices[index] + " ";
  console.WriteAt(layout.choice_row(), layout.choice_cols[index], cell,
                  current ? kAlertCurrentColor : kAlertColor);
}

void Draw(screen::Console& console, const AlertLayout& layout) {
  console.DrawBoxFrame(layout.top, layout.left, layout.bottom(), layout.right(), kFrame,
                       kAlertColor);
  for (size_t k = 0; k < layout.lines.size(); ++k) {
    console.WriteAt(layout.line_row(static_cast<int>(k)), layout.line_cols[k], layout.lines[k],
                    kAlertColor);
  }
  // All choices start in the plain colour; Ask highlights the first one.
  for (size_t i = 0; i < layout.choices.size(); ++i) {
    DrawChoice(console, layout, static_cast<int>(i), false);
  }
}

// Waits for the answer; `current` is 1-based.
int Ask(screen::Console& console, const AlertLayout& layout) {
  const int count = static_cast<int>(layout.choices.size());
  int current = 1;
  DrawChoice(console, layout, 0, true);
  // Redraws the old cell before `current` changes and the new one after, so exactly one choice is
  // highlighted at a time.
  auto make_current = [&](int next) {
    DrawChoice(console, layout, current - 1, false);
    current = next;
    DrawChoice(console, layout, current - 1, true);
  };
  for (;;) {
    const int k = console.ReadKey(screen::Wait::Forever(), /*mouse=*/true);
    if (k == screen::key::kEnter || k == screen::key::kSpace) return current;
    if (k == screen::key::kEsc) return 0;
    if (k == screen::key::kLeft || k == screen::key::kShiftTab) {
      // Wraps at the ends: with 3 choices, Left from 1 goes to 3. A lone choice has nowhere to
      // move.
      if (count > 1) make_current(current == 1 ? count : current - 1);
      continue;
    }
    if (k == screen::key::kRight || k == screen::key::kTab) {
      if (count > 1) make_current(current == count ? 1 : current + 1);
      continue;
    }
    if (k == screen::key::kMouseLeftDown) {
      const int hit = layout.ChoiceAt(console.mouse_row(), console.mouse_col());
      // Same answer as Esc. A hit on a choice only moves the highlight, and the loop goes on.
      if (hit == 0) return 0;
      if (hit != current) make_current(hit);
      continue;
    }
    if (k >= screen::key::kMouseFirst && k <= screen::key::kMouseLast) continue;
    if (k >= ' ' && k <= 255) {
      // A first letter answers at once, in either case, without moving the highlight. When two
      // choices share it, the earlier one wins. Reading c[0] relies on LayOutAlert having dropped
      // empty choices.
      for (int i = 0; i < count; ++i) {
        const std::string& c = layout.choices[i];
        if (UpperByte(static_cast<unsigned char>(c[0])) == UpperByte(k)) return i + 1;
      }
    }
  }
}

}  // namespace

std::vector<std::string> SplitAlertText(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    size_t semi = text.find(';');
    // With no semicolon left, `semi` is npos and substr takes the whole rest. The text a;;b gives
    // three lines, the middle one empty.
    BreakLine(text.substr(0, semi), lines);
    if (semi == std::string_view::npos) break;
    text = text.substr(semi + 1);
  }
  return lines;
}

int AlertLayout::ChoiceAt(int row, int col) const {
  if (row != choice_row()) return 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    const int first = choice_cols[i];
    // The cell is the text plus two blanks, so Quit at column 30 covers 30 to 35.
    const int last = first + static_cast<int>(choices[i].size()) + 1;
    if (col >= first && col <= last) return static_cast<int>(i) + 1;
  }
  return 0;
}

AlertLayout LayOutAlert(std::string_view text, const std::vector<std::string>& choices,
                        int last_row, int last_col) {
  AlertLayout layout;
  layout.lines = SplitAlertText(text);
  for (const std::string& c : choices) {
    if (!c.empty()) layout.choices.push_back(c);
  }
  if (layout.choices.empty()) layout.choices.push_back("Ok");

  int w = 0;
  for (const std::string& line : layout.lines) w = std::max(w, static_cast<int>(line.size()));
  int c = 0;
  // Each choice takes its text, the two blanks of its cell and two columns of gap.
  for (const std::string& choice : layout.choices) c += static_cast<int>(choice.size()) + 4;
  const int n = static_cast<int>(layout.lines.size());
  // A single line gets a wider margin so that a short text does not sit
  // cramped against the frame.
  layout.inner_width = std::max(n == 1 ? w + 6 : w + 2, c + 2);
  const int b = layout.inner_width;
  // With last row 24, last column 79, one line of 2 characters and the choice Ok, w is 2, c is 6
  // and b is 8. That gives top 10 and left 35; the text starts at column 39 and the choice at 38.
  layout.top = IntPart((last_row - (n + 4)) / 2.0 + 0.5);
  layout.left = IntPart((last_col - (b + 2)) / 2.0 + 0.5);
  for (const std::string& line : layout.lines) {
    layout.line_cols.push_back(layout.left + 1 +
                               IntPart((b - static_cast<int>(line.size())) / 2.0 + 0.5));
  }
  int col = layout.left + IntPart((b - c) / 2.0) + 2;
  for (const std::string& choice : layout.choices) {
    layout.choice_cols.push_back(col);
    col += static_cast<int>(choice.size()) + 4;
  }
  return layout;
}

int Alert(screen::Console& console, std::string_view text,
          const std::vector<std::string>& choices) {
  screen::RoutineFrame frame(console.chain(), "ALERTA", __LINE__);
  const AlertLayout layout = LayOutAlert(text, choices, console.last_row(), console.last_col());
  // Must come before Draw, which overwrites these cells.
  const screen::Console::SavedCells saved =
      console.SaveCells(layout.top, layout.left, layout.bottom(), layout.right());
  // The count is kept so that ReopenGroups can bring back the same number at the end.
  const int groups = console.EndAllGroups();
  const int shape = console.SetCursorShape(0);
  const int row = console.cursor_row();
  const int col = console.cursor_col();

  Draw(console, layout);
  // From here the call chain shows the line of the wait, not the one where the frame was opened.
  frame.at(__LINE__);
  const int answer = Ask(console, layout);

  console.RestoreCells(saved);
  console.SetCursorShape(shape);
  console.MoveCursor(row, col);
  console.ReopenGroups(groups);
  return answer;
}

}  // namespace tabrin::app
