// The console layer's keyboard: the key ring, the last key, mouse events on
// request, key actions, and cancellation.
//
// Every keyboard poll (ReadKey, NextKey, LastKey) first takes whatever the
// terminal has ready into the ring: a key that comes while 49 wait is lost,
// as the ring has 50 places. A poll that meets a cancel event (Alt+C, the
// break key) or a keyboard that is gone cancels the program there and then,
// even when keys are waiting. Waiting blocks in the terminal's Poll.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/call_chain_lines.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/standard_error.h"

namespace tabrin::screen {
namespace {

// A poll takes at most this many ready events, so that a terminal that
// floods events can not hold the program in one poll.
constexpr int kMaxEventsPerDrain = 4096;

}  // namespace

class Console::MouseScope {
 public:
  MouseScope(Console& console, bool on) : console_(console), on_(on) {
    if (!on_) return;
    console_.mouse_wanted_ = true;
    console_.terminal_.SetMouseReporting(true);
  }
  ~MouseScope() {
    if (!on_) return;
    console_.terminal_.SetMouseReporting(false);
    console_.mouse_wanted_ = false;
    // Mouse events are for the caller that asked for them.
    std::erase_if(console_.ring_,
                  [](const InputEvent& e) { return e.kind == InputEvent::Kind::kMouse; });
  }
  MouseScope(const MouseScope&) = delete;
  MouseScope& operator=(const MouseScope&) = delete;

 private:
  Console& console_;
  bool on_;
};

void Console::Accept(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kCancel:
    case InputEvent::Kind::kHangup:
      Cancel();  // does not return
    case InputEvent::Kind::kKey:
      if (event.code == key::kNone) return;  // "no key" to every caller
      break;
    case InputEvent::Kind::kMouse:
      if (!mouse_wanted_) return;
      break;
  }
  if (ring_.size() < static_cast<size_t>(kRingPlaces - 1)) ring_.push_back(event);
}

void Console::Drain() {
  for (int i = 0; i < kMaxEventsPerDrain; ++i) {
    std::optional<InputEvent> event = terminal_.Poll(0);
    if (!event) return;
    Accept(*event);
  }
}

void Console::WaitForInput(int timeout_ms) {
  if (timeout_ms < 0) {
    while (ring_.empty()) {
      if (std::optional<InputEvent> event = terminal_.Poll(-1)) Accept(*event);
    }
    return;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (ring_.empty()) {
    // Rounded up, so that the wait is never cut short by a part of a
    // millisecond.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    std::optional<InputEvent> event = terminal_.Poll(static_cast<int>(left.count()));
    if (!event) return;  // the time ran out
    Accept(*event);
  }
}

int Console::ReadKey(Wait wait, bool mouse) {
  MouseScope scope(*this, mouse);
  Drain();
  if (ring_.empty() && wait.ms != 0) WaitForInput(wait.ms);
  if (ring_.empty()) return 0;
  InputEvent event = ring_.front();
  ring_.pop_front();
  last_key_ = event.code;
  if (event.kind == InputEvent::Kind::kMouse) {
    mouse_row_ = event.row;
    mouse_col_ = event.col;
  }
  return event.code;
}

int Console::NextKey() {
  Drain();
  return ring_.empty() ? 0 : ring_.front().code;
}

int Console::LastKey() {
  Drain();
  return last_key_;
}

void Console::SetKeyAction(int code, std::function<void()> action) {
  if (action) {
    actions_[code] = std::move(action);
  } else {
    actions_.erase(code);
  }
}

const std::function<void()>* Console::KeyAction(int code) const {
  auto it = actions_.find(code);
  return it == actions_.end() ? nullptr : &it->second;
}

void Console::SetCancelHandler(std::function<void()> handler) {
  cancel_handler_ = std::move(handler);
}

std::string Console::CancelLines() const { return CancelledAtLines(chain_.Innermost()); }

void Console::Cancel() {
  if (cancelling_) {
    // The handler itself polled the keyboard and met another cancellation:
    // end without running it again.
    Stop();
    std::exit(0);
  }
  cancelling_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{cancelling_};
  if (cancel_handler_) {
    cancel_handler_();
  } else {
    WriteStandardError(CancelLines());
  }
  Stop();
  std::exit(0);
}

}  // namespace tabrin::screen
