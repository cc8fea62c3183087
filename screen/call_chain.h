// The chain of the program's routines that are running.
//
// Every routine of the program (TABRINL, PRES1, FDBKER, the dialogs, the
// browse...) opens a RoutineFrame on entry; the frame pops itself when the
// routine returns. The chain is read by the cancellation lines ("Cancelled
// at: ...") and by the failure handler ("Called from ..." lines, the logs).
// It lives in the Console, which every routine already holds.
#ifndef TABRIN_SCREEN_CALL_CHAIN_H_
#define TABRIN_SCREEN_CALL_CHAIN_H_

#include <string>
#include <vector>

namespace tabrin::screen {

struct RoutineInfo {
  std::string name;
  int line = 0;
};

class CallChain {
 public:
  void Push(std::string name, int line) { frames_.push_back({std::move(name), line}); }
  void Pop() {
    if (!frames_.empty()) frames_.pop_back();
  }
  // REQUIRES: depth > index.
  void SetLine(size_t index, int line) { frames_[index].line = line; }
  size_t depth() const { return frames_.size(); }

  // Innermost (the routine running now) first, the main procedure last.
  std::vector<RoutineInfo> Innermost() const {
    return std::vector<RoutineInfo>(frames_.rbegin(), frames_.rend());
  }

 private:
  std::vector<RoutineInfo> frames_;  // outermost first
};

// RAII guard: pushes (name, line) for the lifetime of one routine call.
// `at(__LINE__)` before a call records where in the routine the call stands,
// which is the line that "Called from" shows for this routine.
class RoutineFrame {
 public:
  RoutineFrame(CallChain& chain, std::string name, int line)
      : chain_(chain), index_(chain.depth()) {
    chain_.Push(std::move(name), line);
  }
  ~RoutineFrame() { chain_.Pop(); }
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;

  void at(int line) { chain_.SetLine(index_, line); }

 private:
  CallChain& chain_;
  size_t index_;
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_CALL_CHAIN_H_
