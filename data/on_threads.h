// Starting the index build's threads: every thread of the sort and of the
// tree writer starts here, so that each one is joined on every path and a
// failure on any reaches the thread that waits for them.
//
// ThreadGroup starts threads that run beside the caller until it joins
// them (the sort reads the next part while the tree is written); OnThreads
// runs one piece of work on several threads, the caller's among them, and
// returns when all are done. Workers does the same on threads it keeps
// from one piece of work to the next, for work that recurs often and is
// short (the searches of a session): where starting a thread costs a
// millisecond, as under Wine, a search would otherwise pay that each time;
// they wait for work, and wake for it, through thread_sync.h, which stays
// inside the process there too. Every thread starts through StartThread
// (thread_sync.h).
#ifndef TABRIN_DATA_ON_THREADS_H_
#define TABRIN_DATA_ON_THREADS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "data/thread_sync.h"

namespace tabrin::data {

// Each thread takes at least this many records of a piece of work: fewer
// would cost more in starting threads (and in their counts) than they spare.
inline constexpr size_t kRecordsPerThreadMin = size_t{1} << 15;

// How many of `threads` (at least one) share `size` records.
inline unsigned ThreadsFor(size_t size, unsigned threads) {
  return unsigned(std::clamp<size_t>(size / kRecordsPerThreadMin, 1, std::max(threads, 1u)));
}

// Threads running beside the caller. The first exception thrown on any of
// them is kept and thrown by Join; the destructor joins too (keeping any
// failure to itself), so no thread outlives its group.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ~ThreadGroup() { JoinAll(); }

  // Starts a thread running work(). False when no thread can be started
  // (work is then not run: the caller takes its share).
  template <typename Work>
  bool Start(Work work) {
    try {
      threads_.push_back(StartThread([this, work = std::move(work)]() mutable {
        try {
          work();
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
        }
      }));
      return true;
    } catch (...) {  // no thread, or no room to keep one
      return false;
    }
  }

  // Waits for every thread started; then throws the first failure of any.
  void Join() {
    JoinAll();
    std::exception_ptr failure;
    std::swap(failure, failure_);
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void JoinAll() {
    for (SyncThread& t : threads_) t.Join();
    threads_.clear();
  }

  std::vector<SyncThread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;  // guarded by mutex_ while threads run
};

// Threads kept for pieces of work: Run runs work(t) for t in
// 0..threads-1, t = 0 on the calling thread and the others on the kept
// threads, started the first time a piece needs them, and returns when all
// are done. The first exception thrown by any of them is thrown by Run once
// all are done (the calling thread's before the others'); a share whose
// thread cannot be started runs on the calling thread. One piece at a
// time: Run is not called again before it returns (nor from within the
// work).
//
// The destructor asks the kept threads to end and does not wait for them:
// they hold the state they share with it, and the last to end frees it.
// Nothing else of the caller's is theirs once Run has returned. (Under
// Wine the end of each thread takes its turn through the loader, a third
// of a millisecond each: a program ending with a search's threads would
// otherwise wait 2 ms for them.)
class Workers {
 public:
  Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  template <typename Work>
  void Run(unsigned threads, Work&& work) {
    const std::function<void(unsigned)> piece = [&work](unsigned t) { work(t); };
    RunPiece(std::max(threads, 1u), piece);
  }

  // Has the threads that a Run on `threads` would use started beside the
  // caller, which goes on at once: one thread started here starts the
  // others before it serves. A Run meanwhile uses those already started (the
  // shares of the others run on the calling thread, as for a thread that
  // cannot be started). For a caller that knows a Run is coming and has
  // other work first: where starting a thread costs the caller the better
  // part of a millisecond, as under Wine, the starts then cost it one.
  // Nothing once any thread has started. Called from Run's caller only.
  void StartAhead(unsigned threads);

 private:
  struct Crew;
  void RunPiece(unsigned threads, const std::function<void(unsigned)>& piece);

  std::shared_ptr<Crew> crew_;
};

// Runs work(t) for t in 0..threads-1 as Workers::Run does, on threads
// started for it alone, which end on their own once it has returned.
template <typename Work>
void OnThreads(unsigned threads, Work&& work) {
  Workers workers;
  workers.Run(threads, std::forward<Work>(work));
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_ON_THREADS_H_
