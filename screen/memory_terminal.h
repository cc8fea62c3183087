// A Terminal in memory, for tests: a grid of cells that shows what the
// program presented, a scripted queue of input events, and a record of how
// the Console used it.
//
// Input script. Events are delivered in the order they were pushed:
//   PushKey(code), PushKeys({...}), PushText("kasp") (one key per byte, its
//   code the byte's value 1-255), PushMouse(code, row, col), PushCancel()
//   (Alt+C or the break key), PushHangup() (the keyboard is gone).
// Two markers let a test act at the moment the program waits for the user:
//   PushPause(): the user stops typing until the program waits for a key.
//     A poll without wait (the Console's look at what is ready) stops at it;
//     a poll with a wait passes it and goes on with the next event.
//   PushCheckpoint(fn): like a pause, and fn runs when the program waits, so
//     the test can look at the screen as the user sees it at that moment.
// A mouse event is delivered only while mouse reporting is on (as a real
// terminal only reports then): while it is off, a poll without wait stops at
// it and a poll with a wait discards it (see dropped_mouse_events()).
//
// When the queue is empty, a poll with a finite wait returns nothing at
// once (no real time passes), and a poll without limit returns kHangup, so a
// program that runs out of scripted keys ends as a cancellation instead of
// hanging. exhausted() tells that this happened.
//
// Keep in mind that the Console takes every ready event into its ring of 50
// places at each poll, and drops keys beyond 49 waiting: a script of more
// than 49 keys that the program reads one by one needs a PushPause() within
// every 49 keys (the Console then reads them in stages, as from a person).
//
// Cancellation in tests: a cancel or hang-up event makes the Console call its
// cancel handler, which in the real program ends the process. Tests install
// a handler that throws, to unwind out of the code under test;
// testsupport/unit_console_fixture.h has such a fixture (ConsoleFixture,
// which throws testsupport::ConsoleCancelled).
#ifndef TABRIN_SCREEN_MEMORY_TERMINAL_H_
#define TABRIN_SCREEN_MEMORY_TERMINAL_H_

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "screen/terminal.h"

namespace tabrin::screen {

class MemoryTerminal : public Terminal {
 public:
  // The screen starts as white-on-black blanks, like the Console's copy.
  explicit MemoryTerminal(int rows = 25, int cols = 80);

  // ---- Terminal -------------------------------------------------------------
  int rows() const override { return screen_.rows(); }
  int cols() const override { return screen_.cols(); }
  // Copies the cells inside `changed` (and only those, as a terminal that
  // trusts the rectangle would) and records the call.
  void Present(const CellGrid& grid, const Rect& changed, const CursorState& cursor) override;
  std::optional<InputEvent> Poll(int timeout_ms) override;
  void SetMouseReporting(bool on) override;
  void Restore() override;
  // Answers with what ShowBeforeStart() put there; false until then.
  bool ReadBack(CellGrid* grid, CursorState* cursor) override;

  // ---- Before the program starts ----------------------------------------------
  // Makes the terminal show `cells` (of its size) with its cursor at (row,
  // col), readable back as a console can read its buffer back.
  void ShowBeforeStart(const CellGrid& cells, int row, int col);
  // Recorded only: the script gives key codes, which are bytes already.
  void SetInputCodePage(CodePage page) override { input_code_page_ = page; }

  // ---- Input script ---------------------------------------------------------
  void PushKey(int code);
  void PushKeys(std::initializer_list<int> codes);
  void PushKeys(const std::vector<int>& codes);
  void PushText(std::string_view text);
  void PushMouse(int code, int row, int col);
  void PushCancel();
  void PushHangup();
  void PushPause();
  void PushCheckpoint(std::function<void()> check);
  // Events and markers not yet delivered.
  size_t pending() const { return queue_.size(); }
  // True once a poll without limit found the queue empty (and answered
  // kHangup).
  bool exhausted() const { return exhausted_; }
  // Every timeout passed to Poll, in order.
  const std::vector<int>& poll_timeouts() const { return poll_timeouts_; }
  int dropped_mouse_events() const { return dropped_mouse_; }

  // ---- What the program did ------------------------------------------------
  // The cells as the terminal shows them.
  const CellGrid& screen() const { return screen_; }
  int present_count() const { return present_count_; }
  // The rectangle of the last Present, and the smallest rectangle holding the
  // rectangles of every Present since the last ResetRecords().
  const Rect& last_changed() const { return last_changed_; }
  const Rect& changed_union() const { return changed_union_; }
  // Cells whose content differed from what the terminal showed before: in
  // the last Present, and in all since the last ResetRecords().
  int last_cells_differed() const { return last_cells_differed_; }
  int total_cells_differed() const { return total_cells_differed_; }
  // Cells that differed OUTSIDE the rectangle of their Present: a real
  // terminal would never show them. Always 0 for a correct Console.
  int cells_outside_changed() const { return cells_outside_changed_; }
  // The cursor as last presented (shape 1 visible at (0, 0) before).
  const CursorState& cursor() const { return cursor_; }
  bool mouse_reporting() const { return mouse_reporting_; }
  // How often mouse reporting was switched on.
  int mouse_on_count() const { return mouse_on_count_; }
  int restore_count() const { return restore_count_; }
  // The code page last set for typed characters.
  CodePage input_code_page() const { return input_code_page_; }
  // Zeroes the counts and rectangles above (not the screen, the cursor or
  // the input script).
  void ResetRecords();

 private:
  struct Item {
    enum class Kind { kEvent, kPause } kind = Kind::kEvent;
    InputEvent event;
    std::function<void()> check;  // kPause only; may be empty
  };
  void PushEvent(InputEvent event);

  CellGrid screen_;
  std::deque<Item> queue_;
  bool exhausted_ = false;
  std::vector<int> poll_timeouts_;
  int dropped_mouse_ = 0;
  int present_count_ = 0;
  Rect last_changed_;
  Rect changed_union_;
  int last_cells_differed_ = 0;
  int total_cells_differed_ = 0;
  int cells_outside_changed_ = 0;
  CursorState cursor_;
  bool mouse_reporting_ = false;
  int mouse_on_count_ = 0;
  int restore_count_ = 0;
  bool readable_ = false;
  CodePage input_code_page_ = CodePage::k437;
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_MEMORY_TERMINAL_H_
