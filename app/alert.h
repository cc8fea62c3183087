// The failure alert: a red box in the middle of the screen with a text and a
// row of choices, answered by keys or by a left click.
#ifndef TABRIN_APP_ALERT_H_
#define TABRIN_APP_ALERT_H_

#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

namespace tabrin::app {

// Lines longer than this are broken.
inline constexpr int kAlertLineWidth = 58;

// Cuts `text` into lines at each ";" and breaks each line longer than 58
// characters at its last blank or tab among the first 58 (or after the
// 58th when there is none); a broken line loses its trailing blanks and the
// rest after the break character is broken the same way.
std::vector<std::string> SplitAlertText(std::string_view text);

// Where everything of an alert stands, for a screen whose last row and
// column are given.
struct AlertLayout {
  std::vector<std::string> lines;
  std::vector<std::string> choices;  // never empty
  int inner_width = 0;               // between the two frame columns
  int top = 0;                       // the frame's top row
  int left = 0;                      // the frame's left column
  int bottom() const { return top + static_cast<int>(lines.size()) + 3; }
  int right() const { return left + inner_width + 1; }
  int line_row(int k) const { return top + 1 + k; }  // k from 0
  std::vector<int> line_cols;
  int choice_row() const { return top + static_cast<int>(lines.size()) + 2; }
  std::vector<int> choice_cols;  // first cell (the leading blank) of each
  // The choice whose cells (blanks included) hold (row, col): 1-based, 0 none.
  int ChoiceAt(int row, int col) const;
};

// Empty choices are dropped; with none left, the single choice "Ok" is used.
AlertLayout LayOutAlert(std::string_view text, const std::vector<std::string>& choices,
                        int last_row, int last_col);

// Shows the alert and waits (without limit, left clicks reported) until it
// ends: returns the chosen choice (1-based, counted over the non-empty
// choices) or 0 for Esc or a click outside the choices. Afterwards the
// screen under the box, the cursor's shape and position and the display
// groups are as before the call.
int Alert(screen::Console& console, std::string_view text, const std::vector<std::string>& choices);

// The colours of the alert.
inline constexpr char kAlertColor[] = "W+/R";
inline constexpr char kAlertCurrentColor[] = "W+/B";

}  // namespace tabrin::app

#endif  // TABRIN_APP_ALERT_H_
