// A mutex and a condition variable for the kept threads of a search
// (on_threads.h), whose waits and wakes stay inside the process.
//
// The standard ones of the Windows build (mingw-w64's POSIX threads) wait
// on kernel objects: under Wine each contended lock, each wait and each wake
// is a round trip to Wine's server, a process of its own that must find a
// processor while the search's threads hold them all, so a thread woken for
// its share of a pass may start a millisecond late. thread_sync_win32.cc
// builds them on the system's slim reader/writer locks and condition
// variables, which wait inside the process; thread_sync_posix.cc on the
// standard ones.
//
// SyncMutex is BasicLockable (std::lock_guard, std::unique_lock). Neither
// is copied or moved.
#ifndef TABRIN_DATA_THREAD_SYNC_H_
#define TABRIN_DATA_THREAD_SYNC_H_

#include <memory>
#include <mutex>

namespace tabrin::data {

class SyncMutex {
 public:
  SyncMutex();
  ~SyncMutex();
  SyncMutex(const SyncMutex&) = delete;
  SyncMutex& operator=(const SyncMutex&) = delete;

  void lock();
  void unlock();

 private:
  friend class SyncCondition;
  struct State;
  std::unique_ptr<State> state_;
};

class SyncCondition {
 public:
  SyncCondition();
  ~SyncCondition();
  SyncCondition(const SyncCondition&) = delete;
  SyncCondition& operator=(const SyncCondition&) = delete;

  // Releases the mutex that `lock` holds, waits for a notify (or wakes
  // for no reason, as any condition variable may), and takes the mutex
  // again before it returns. REQUIRES: lock owns its mutex.
  void Wait(std::unique_lock<SyncMutex>& lock);
  // Waits until pred(), tested with the mutex held.
  template <typename Pred>
  void Wait(std::unique_lock<SyncMutex>& lock, Pred pred) {
    while (!pred()) Wait(lock);
  }
  void NotifyOne();
  void NotifyAll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_THREAD_SYNC_H_
