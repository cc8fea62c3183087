// A mutex and a condition variable for the kept threads of a search
// (on_threads.h), whose waits and wakes stay inside the process, and the
// start of every thread of the engine.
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
//
// StartThread starts the threads themselves (the build's and the kept
// ones), each where it can begin at once: some Linux systems queue a new
// thread on the processor of the thread that starts it, and while that
// one stays busy (a search walking on, the build reading its runs) the new
// one waits for the end of its time slice (2 to 3 ms where it was seen, a
// Linux 7 virtual machine) before another processor takes it.
// thread_sync_posix.cc has it begin on another of the process's
// processors, and then leaves it free to run on any of them.
// thread_sync_win32.cc starts threads through the C runtime itself:
// mingw-w64's std::thread costs each start four more round trips to Wine's
// server (an event, the priority, the handle's flags, a close), and a
// search under Wine starts six.
#ifndef TABRIN_DATA_THREAD_SYNC_H_
#define TABRIN_DATA_THREAD_SYNC_H_

#include <functional>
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

// A thread started by StartThread: joined or let go, once, before it is
// destroyed (as a std::thread must be), or empty.
class SyncThread {
 public:
  SyncThread();
  SyncThread(SyncThread&&) noexcept;
  SyncThread& operator=(SyncThread&&) noexcept;
  ~SyncThread();

  // Waits for the thread to end.
  void Join();
  // Lets the thread run on alone; it ends when run() returns.
  void Detach();

 private:
  friend SyncThread StartThread(std::function<void()> run);
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// A thread running run() (which throws nothing: an exception out of it
// ends the program, as from a std::thread); throws std::system_error when
// no thread can be started.
SyncThread StartThread(std::function<void()> run);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_THREAD_SYNC_H_
