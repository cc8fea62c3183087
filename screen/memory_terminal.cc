/*
 * Plays back a scripted input queue and keeps a cell grid in step with what is presented to it,
 * counting as it goes. The Push methods append events and pause markers to one queue, and Poll
 * consumes it from the front, with its timeout deciding whether a marker blocks or is passed.
 * Present copies differing cells into the same grid that ShowBeforeStart fills and ReadBack
 * returns.
 */
#include "screen/memory_terminal.h"

#include <algorithm>
#include <utility>

namespace tabrin::screen {
namespace {

// An empty operand is left out, so its coordinates cannot stretch the result. Rows 2-3 joined with
// rows 5-6 give 2-6, gap included.
Rect Union(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

bool Inside(const Rect& r, int row, int col) {
  return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

}  // namespace

MemoryTerminal::MemoryTerminal(int rows, int cols)
    : screen_(std::max(rows, 0), std::max(cols, 0), Cell{' ', 0x07}) {}

void MemoryTerminal::Present(const CellGrid& grid, const Rect& changed, const CursorState& cursor) {
  ++present_count_;
  last_changed_ = changed;
  changed_union_ = Union(changed_union_, changed);
  last_cells_differed_ = 0;
  const int rows = std::min(grid.rows(), screen_.rows());
  const int cols = std::min(grid.cols(), screen_.cols());
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      // Only the area common to both grids is compared, so a size mismatch never indexes out of
      // range.
      if (grid.at(row, col) == screen_.at(row, col)) continue;
      if (Inside(changed, row, col)) {
        screen_.at(row, col) = grid.at(row, col);
        ++last_cells_differed_;
      } else {
        // The stale cell stays as it was, so it counts again at each later Present until a
        // rectangle covers it or the contents match.
        ++cells_outside_changed_;
      }
    }
  }
  total_cells_differed_ += last_cells_differed_;
  cursor_ = cursor;
}

std::optional<InputEvent> MemoryTerminal::Poll(int timeout_ms) {
  poll_timeouts_.push_back(timeout_ms);
  // Negative timeouts count as waiting too. With a pause and then key 65 queued, Poll(0) returns
  // nothing and keeps the pause; Poll(-1) removes it and returns 65.
  const bool waits = timeout_ms != 0;
  while (!queue_.empty()) {
    Item& front = queue_.front();
    if (front.kind == Item::Kind::kPause) {
      if (!waits) return std::nullopt;
      // Moved out first because pop_front destroys the item; popped before the call, so a check
      // that pushes events or polls does not meet its own marker again.
      std::function<void()> check = std::move(front.check);
      queue_.pop_front();
      if (check) check();
      continue;
    }
    if (front.event.kind == InputEvent::Kind::kMouse && !mouse_reporting_) {
      if (!waits) return std::nullopt;
      queue_.pop_front();
      ++dropped_mouse_;
      continue;
    }
    InputEvent event = front.event;
    queue_.pop_front();
    return event;
  }
  if (timeout_ms < 0) {
    exhausted_ = true;
    return InputEvent{InputEvent::Kind::kHangup};
  }
  return std::nullopt;
}

void MemoryTerminal::SetMouseReporting(bool on) {
  // Only a change from off to on counts; after Restore, switching on counts again.
  if (on && !mouse_reporting_) ++mouse_on_count_;
  mouse_reporting_ = on;
}

void MemoryTerminal::Restore() {
  ++restore_count_;
  mouse_reporting_ = false;
}

void MemoryTerminal::PushEvent(InputEvent event) {
  Item item;
  item.event = event;
  queue_.push_back(std::move(item));
}

void MemoryTerminal::PushKey(int code) { PushEvent(InputEvent{InputEvent::Kind::kKey, code}); }

void MemoryTerminal::PushKeys(std::initializer_list<int> codes) {
  for (int code : codes) PushKey(code);
}

void MemoryTerminal::PushKeys(const std::vector<int>& codes) {
  for (int code : codes) PushKey(code);
}

void MemoryTerminal::PushText(std::string_view text) {
  // Without the cast, a signed char would turn byte 0xE1 into -31 instead of 225.
  for (char c : text) PushKey(static_cast<unsigned char>(c));
}

void MemoryTerminal::PushMouse(int code, int row, int col) {
  PushEvent(InputEvent{InputEvent::Kind::kMouse, code, row, col});
}

void MemoryTerminal::PushCancel() { PushEvent(InputEvent{InputEvent::Kind::kCancel}); }

void MemoryTerminal::PushHangup() { PushEvent(InputEvent{InputEvent::Kind::kHangup}); }

void MemoryTerminal::PushPause() { PushCheckpoint(nullptr); }

void MemoryTerminal::PushCheckpoint(std::function<void()> check) {
  Item item;
  item.kind = Item::Kind::kPause;
  item.check = std::move(check);
  queue_.push_back(std::move(item));
}

// exhausted_ is left alone as well, so it stays true once set.
void MemoryTerminal::ResetRecords() {
  present_count_ = 0;
  last_changed_ = Rect{};
  changed_union_ = Rect{};
  last_cells_differed_ = 0;
  total_cells_differed_ = 0;
  cells_outside_changed_ = 0;
  mouse_on_count_ = 0;
  restore_count_ = 0;
  dropped_mouse_ = 0;
  poll_timeouts_.clear();
}

bool MemoryTerminal::ReadBack(CellGrid* grid, CursorState* cursor) {
  if (!readable_) return false;
  *grid = screen_;
  // The caller's other cursor fields keep their values.
  cursor->row = cursor_.row;
  cursor->col = cursor_.col;
  return true;
}

void MemoryTerminal::ShowBeforeStart(const CellGrid& cells, int row, int col) {
  screen_ = cells;
  cursor_.row = row;
  cursor_.col = col;
  readable_ = true;
}

}  // namespace tabrin::screen
