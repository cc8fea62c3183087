// A single-line entry field bound to a program-wide text value.
//
// Use: make the dialog colour current and put the cursor where the field
// goes; create the field; Display(); make the cursor visible; Read(); then
// discard the field and use the bound value and console.LastKey().
//
// The field is as wide as the bound text when it is created, never scrolls,
// and while it has focus the bound value always equals its text. Insert mode
// and the insert indicator (row 0, column 60: "Ins" or three blanks) belong
// to the console and outlive the field. The text is data text: typed
// characters arrive as bytes of the console's data code page and are shown
// with its glyphs.
#ifndef TABRIN_SCREEN_ENTRY_FIELD_H_
#define TABRIN_SCREEN_ENTRY_FIELD_H_

#include <string>

#include "screen/console.h"

namespace tabrin::screen {

class EntryField {
 public:
  // Binds to `value` at the console's cursor position, width value.size();
  // `upper_picture` is the "!" picture (a-z typed become A-Z). The colours
  // come from the current colour string: inactive = slot 5 (else slot 1),
  // active = slot 2 (else the inactive colour). Nothing is drawn.
  EntryField(Console& console, std::string& value, bool upper_picture = false);

  // Writes the text in the inactive colour; the cursor ends just right of
  // the field.
  void Display();

  // Runs the field until an ending key (Enter, Esc, PgUp, PgDn, Ctrl+End, or
  // typing into the last position), as the console's entry settings say:
  // Esc is ignored while entry_escape() is off, and typing into the last
  // position ends nothing while entry_confirm() is on. Afterwards the bound value holds the
  // result, the field is drawn inactive, the cursor is at column 0 of the row
  // above the last row with its shape unchanged, the current colour is
  // unchanged and console.LastKey() is the key that ended the read.
  void Read();

 private:
  // How a run of keys ended.
  enum class Leave { kEnd, kReenter };

  void GainFocus();
  // Reads and applies keys until an ending or a re-entry key.
  Leave RunKeys();
  // Applies one key; true when it ends the read or asks for re-entry.
  bool ApplyKey(int code, Leave& leave);
  void ShowInsertIndicator();
  // Writes the whole text (active colour with focus, inactive without); with
  // focus the cursor then stands on the cell of the cursor position.
  void Draw();
  void PlaceCursor();
  // Stores the text into the bound value.
  void Store();

  // Editing; pos_ is 0-based and always within 0..width_-1.
  void DeleteAtCursor();
  void Backspace();
  void NextWord();
  void PreviousWord();
  void DeleteWordRight();
  void DeleteWordLeft();
  void GoEnd();
  // Returns true when the typed character filled the last position and that
  // ends the read (confirm off).
  bool Type(int code);

  Console& console_;
  std::string& value_;
  bool upper_picture_;
  int row_;
  int col_;
  int width_;
  std::string inactive_;
  std::string active_;
  std::string text_;      // always exactly width_ characters
  std::string starting_;  // the bound value when focus was last gained
  int pos_ = 0;
  bool focus_ = false;
};

// Moves the cursor one cell right of where the last write left it: a dialog
// leaves one blank cell between a label and its field, and after the field.
inline void SkipOneCell(Console& console) {
  console.MoveCursor(console.cursor_row(), console.cursor_col() + 1);
}

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_ENTRY_FIELD_H_
