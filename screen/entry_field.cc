// The entry field's editing rules.
//
// Invariants, kept by every operation:
//   1. text_ has exactly width_ characters, so a redraw never writes outside
//      the field's cells whatever the bound value was made to hold.
//   2. While the field has focus, value_ == text_ after every key.
//   3. 0 <= pos_ < width_ (pos_ is 0 in a field of width 0, where no key
//      edits anything).
#include "screen/entry_field.h"

#include "base/upper_ascii.h"
#include "screen/furniture.h"
#include "screen/key_codes.h"

namespace tabrin::screen {

namespace {

constexpr int kIndicatorRow = 0;
constexpr int kIndicatorCol = 60;
constexpr char kBlank = ' ';

// A colour pair of the current colour string, or `fallback` when that pair is
// missing or empty.
std::string PairOr(const std::string& colors, int n, const std::string& fallback) {
  std::string pair = Console::ColorPair(colors, n);
  return pair.empty() ? fallback : pair;
}

bool IsReentryKey(int code) {
  return code == key::kUp || code == key::kDown || code == key::kTab || code == key::kShiftTab ||
         code == key::kCtrlHome;
}

bool IsEndingKey(int code) {
  return code == key::kEnter || code == key::kPgUp || code == key::kPgDn || code == key::kCtrlEnd;
}

}  // namespace

EntryField::EntryField(Console& console, std::string& value, bool upper_picture)
    : console_(console),
      value_(value),
      upper_picture_(upper_picture),
      row_(console.cursor_row()),
      col_(console.cursor_col()),
      width_(static_cast<int>(value.size())) {
  const std::string colors = console_.CurrentColor();
  inactive_ = PairOr(colors, 4, Console::ColorPair(colors, 0));
  active_ = PairOr(colors, 1, inactive_);
  text_ = RELLD(value_, width_);
}

void EntryField::Display() {
  focus_ = false;
  Draw();
}

void EntryField::Read() {
  while (true) {
    ShowInsertIndicator();
    GainFocus();
    const Leave leave = RunKeys();
    focus_ = false;
    Draw();
    if (leave == Leave::kEnd) break;
  }
  console_.MoveCursor(console_.last_row() - 1, 0);
}

void EntryField::GainFocus() {
  text_ = RELLD(value_, width_);
  starting_ = text_;
  Store();
  pos_ = 0;
  focus_ = true;
  Draw();
}

EntryField::Leave EntryField::RunKeys() {
  Leave leave = Leave::kEnd;
  while (!ApplyKey(console_.ReadKey(Wait::Forever()), leave)) {
  }
  return leave;
}

bool EntryField::ApplyKey(int code, Leave& leave) {
  if (const auto* action = console_.KeyAction(code); action != nullptr && *action) {
    // A bound key runs its action instead of editing (only F1 is ever bound,
    // to a help action that has nothing to show); the indicator is redrawn
    // as after any interruption of the read.
    (*action)();
    ShowInsertIndicator();
    PlaceCursor();
    return false;
  }
  if (IsEndingKey(code)) {
    leave = Leave::kEnd;
    return true;
  }
  if (code == key::kEsc) {
    if (!console_.entry_escape()) return false;
    text_ = starting_;
    Store();
    leave = Leave::kEnd;
    return true;
  }
  if (IsReentryKey(code)) {
    leave = Leave::kReenter;
    return true;
  }
  if (width_ == 0) return false;

  switch (code) {
    case key::kIns:
      console_.set_insert_mode(!console_.insert_mode());
      ShowInsertIndicator();
      return false;
    case key::kF1:
      ShowInsertIndicator();
      return false;
    case key::kCtrlU:
      text_ = starting_;
      Store();
      pos_ = 0;
      Draw();
      return false;
    case key::kHome:
      pos_ = 0;
      break;
    case key::kEnd:
      GoEnd();
      break;
    case key::kRight:
      if (pos_ < width_ - 1) ++pos_;
      break;
    case key::kLeft:
      if (pos_ > 0) --pos_;
      break;
    case key::kCtrlRight:
      NextWord();
      break;
    case key::kCtrlLeft:
      PreviousWord();
      break;
    case key::kBackspace:
      if (pos_ == 0) return false;
      Backspace();
      Draw();
      return false;
    case key::kDel:
      DeleteAtCursor();
      Draw();
      return false;
    case key::kCtrlT:
      if (pos_ == width_ - 1) return false;
      DeleteWordRight();
      Draw();
      return false;
    case key::kCtrlY:
      for (int i = pos_; i < width_; ++i) text_[i] = kBlank;
      Store();
      Draw();
      return false;
    case key::kCtrlBackspace:
      DeleteWordLeft();
      Draw();
      return false;
    default:
      if (code >= 32 && code <= 255) {
        const bool filled = Type(code);
        Draw();
        if (filled) {
          leave = Leave::kEnd;
          return true;
        }
      }
      return false;
  }
  // Only the cursor moved: the text is not rewritten.
  PlaceCursor();
  return false;
}

void EntryField::ShowInsertIndicator() {
  const int row = console_.cursor_row();
  const int col = console_.cursor_col();
  // One transfer, so the terminal's cursor never visits row 0.
  console_.BeginGroup();
  console_.WriteAt(kIndicatorRow, kIndicatorCol, console_.insert_mode() ? "Ins" : "   ");
  console_.MoveCursor(row, col);
  console_.EndGroup();
}

void EntryField::Draw() {
  const int shape = console_.SetCursorShape(0);
  console_.WriteDataAt(row_, col_, text_, focus_ ? active_ : inactive_);
  if (focus_) console_.MoveCursor(row_, col_ + pos_);
  console_.SetCursorShape(shape);
}

void EntryField::PlaceCursor() { console_.MoveCursor(row_, col_ + pos_); }

void EntryField::Store() { value_ = text_; }

void EntryField::DeleteAtCursor() {
  text_.erase(static_cast<size_t>(pos_), 1);
  text_.push_back(kBlank);
  Store();
}

void EntryField::Backspace() {
  --pos_;
  DeleteAtCursor();
}

void EntryField::GoEnd() {
  const size_t last = text_.find_last_not_of(kBlank);
  int target = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  if (target > width_ - 1) target = width_ - 1;
  pos_ = pos_ == target ? width_ - 1 : target;
}

void EntryField::NextWord() {
  if (pos_ == width_ - 1) return;
  int p = pos_ + 1;
  while (p < width_ && text_[p] != kBlank) ++p;
  while (p < width_ && text_[p] == kBlank) ++p;
  pos_ = p < width_ ? p : width_ - 1;
}

void EntryField::PreviousWord() {
  if (pos_ == 0) return;
  int p = pos_ - 1;
  while (p >= 0 && text_[p] != kBlank) --p;
  if (p < 0) {  // no blank left of the cursor
    pos_ = 0;
    return;
  }
  while (p >= 0 && text_[p] == kBlank) --p;
  while (p >= 0 && text_[p] != kBlank) --p;
  // A scan that came as far as the first cell lands there, even when that
  // cell is the blank before a word.
  pos_ = p <= 0 ? 0 : p + 1;
}

void EntryField::DeleteWordRight() {
  // Each Del pulls a blank in at the end, so at most width_ deletions empty
  // the rest of the field.
  for (int n = 0; n < width_ && text_[pos_] != kBlank; ++n) DeleteAtCursor();
  DeleteAtCursor();
}

void EntryField::DeleteWordLeft() {
  if (text_[pos_] != kBlank) {
    if (pos_ > 0 && text_[pos_ - 1] == kBlank) {
      Backspace();
    } else {
      NextWord();
      if (pos_ > 0) --pos_;
    }
  }
  if (text_[pos_] == kBlank) DeleteAtCursor();
  while (pos_ > 0 && text_[pos_ - 1] != kBlank) Backspace();
}

bool EntryField::Type(int code) {
  char ch = static_cast<char>(code);
  if (upper_picture_) ch = UpperAscii(ch);
  if (console_.insert_mode()) {
    text_.insert(static_cast<size_t>(pos_), 1, ch);
    text_.pop_back();
  } else {
    text_[pos_] = ch;
  }
  Store();
  // On the last position the cursor stays; without confirm the read ends
  // there, with it the user still has to press an ending key.
  if (pos_ == width_ - 1) return !console_.entry_confirm();
  ++pos_;
  return false;
}

}  // namespace tabrin::screen
