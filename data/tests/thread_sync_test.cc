// The kept threads' mutex and condition variable, on every system: a wait
// gives the mutex up and takes it back, and a notify reaches the waiter it
// is meant for. A lost wake or a wait that keeps the mutex hangs the test.
#include "data/thread_sync.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace tabrin::data {
namespace {

// Threads take turns, each waiting for its own turn and then handing the
// next one on: a run of NotifyAll (every waiter wakes, only one may go on)
// or of NotifyOne with a single other thread.
TEST(ThreadSyncTest, ThreadsTakingTurnsEachWaitForTheirsAndHandItOn) {
  for (const int threads : {2, 5}) {
    SCOPED_TRACE(threads);
    constexpr int kTurns = 4000;
    SyncMutex mutex;
    SyncCondition turn_changed;
    int turn = 0;  // guarded by mutex; thread turn % threads goes next
    std::vector<int> taken(static_cast<size_t>(threads), 0);
    auto take_turns = [&](int me) {
      std::unique_lock<SyncMutex> lock(mutex);
      for (;;) {
        turn_changed.Wait(lock, [&] { return turn >= kTurns || turn % threads == me; });
        if (turn >= kTurns) return;
        ++taken[static_cast<size_t>(me)];
        ++turn;
        if (threads == 2) {
          turn_changed.NotifyOne();
        } else {
          turn_changed.NotifyAll();
        }
      }
    };
    std::vector<std::thread> others;
    for (int t = 1; t < threads; ++t) others.emplace_back(take_turns, t);
    take_turns(0);
    for (std::thread& thread : others) thread.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(taken[static_cast<size_t>(t)], kTurns / threads);
  }
}

}  // namespace
}  // namespace tabrin::data
