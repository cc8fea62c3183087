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
// inside the process there too.
#ifndef TABRIN_DATA_ON_THREADS_H_
#define TABRIN_DATA_ON_THREADS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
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
      threads_.emplace_back([this, work = std::move(work)]() mutable {
        try {
          work();
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
        }
      });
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
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;  // guarded by mutex_ while threads run
};

// Threads kept for pieces of work: Run runs work(t) for t in
// 0..threads-1, t = 0 on the calling thread and the others on the kept
// threads, started the first time a piece needs them (through ThreadGroup),
// and returns when all are done. The first exception thrown by any of them
// is thrown by Run once all are done (the calling thread's before the
// others'); a share whose thread cannot be started runs on the calling
// thread. The destructor ends and joins the threads. One piece at a time:
// Run is not called again before it returns (nor from within the work).
class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    {
      std::lock_guard<SyncMutex> lock(mutex_);
      stop_ = true;
    }
    wake_.NotifyAll();
    threads_.Join();  // the loops throw nothing
  }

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
  void StartAhead(unsigned threads) {
    {
      std::lock_guard<SyncMutex> lock(mutex_);
      if (threads <= 1 || started_ > 0 || starting_) return;
      starting_ = true;
      ahead_ = threads - 1;
    }
    if (!threads_.Start([this] { StartTheOthersThenServe(); })) {
      std::lock_guard<SyncMutex> lock(mutex_);
      starting_ = false;
    }
  }

 private:
  void RunPiece(unsigned threads, const std::function<void(unsigned)>& piece) {
    // While the thread StartAhead started is starting the kept threads,
    // they start there, not here.
    for (;;) {
      unsigned next = 0;
      {
        std::lock_guard<SyncMutex> lock(mutex_);
        if (starting_ || started_ + 1 >= threads) break;
        next = started_ + 1;
      }
      if (!threads_.Start([this, next] { Serve(next); })) break;
      std::lock_guard<SyncMutex> lock(mutex_);
      started_ = next;
    }
    unsigned helpers = 0;
    {
      std::lock_guard<SyncMutex> lock(mutex_);
      helpers = std::min(threads - 1, started_);
      piece_ = &piece;
      helping_ = helpers;
      running_ = helpers;
      ++round_;
    }
    if (helpers > 0) wake_.NotifyAll();
    std::exception_ptr failure;
    auto run = [&](unsigned t) {
      try {
        piece(t);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    };
    for (unsigned t = helpers + 1; t < threads; ++t) run(t);
    run(0);
    std::unique_lock<SyncMutex> lock(mutex_);
    done_.Wait(lock, [this] { return running_ == 0; });
    piece_ = nullptr;
    if (!failure) failure = failure_;
    failure_ = nullptr;
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
  }

  // The thread StartAhead started: starts kept threads 1, 2, ... in turn
  // (each counted once it runs, so that a Run meanwhile gives it a share),
  // then serves as the last of them, ahead_; those it started end with it,
  // once the destructor asks them to.
  void StartTheOthersThenServe() {
    ThreadGroup others;
    unsigned t = 1;
    for (;; ++t) {
      {
        std::lock_guard<SyncMutex> lock(mutex_);
        if (stop_ || t >= ahead_) break;
      }
      if (!others.Start([this, t] { Serve(t); })) break;
      std::lock_guard<SyncMutex> lock(mutex_);
      started_ = t;
    }
    {
      std::lock_guard<SyncMutex> lock(mutex_);
      started_ = t;
      starting_ = false;
    }
    Serve(t);
  }

  // The loop of kept thread t (1-based): each round that has a share for
  // it, its share.
  void Serve(unsigned t) {
    uint64_t served = 0;
    std::unique_lock<SyncMutex> lock(mutex_);
    for (;;) {
      wake_.Wait(lock, [&] { return stop_ || (round_ != served && t <= helping_); });
      if (stop_) return;
      served = round_;
      const std::function<void(unsigned)>& piece = *piece_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        piece(t);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      if (--running_ == 0) done_.NotifyOne();
    }
  }

  SyncMutex mutex_;
  SyncCondition wake_;  // a round begins, or the end
  SyncCondition done_;  // the last share of a round is done
  // Guarded by mutex_:
  const std::function<void(unsigned)>* piece_ = nullptr;
  uint64_t round_ = 0;
  unsigned helping_ = 0;  // the kept threads 1..helping_ have a share of it
  unsigned running_ = 0;  // of them, those not yet done
  bool stop_ = false;
  std::exception_ptr failure_;  // the first a kept thread threw this round
  unsigned started_ = 0;        // kept threads, 1..started_
  bool starting_ = false;       // StartAhead's thread is starting the others
  unsigned ahead_ = 0;          // the kept threads it has, 1..ahead_
  ThreadGroup threads_;         // last: its threads end before the state goes
};

// Runs work(t) for t in 0..threads-1 as Workers::Run does, on threads
// started for it alone and joined before it returns.
template <typename Work>
void OnThreads(unsigned threads, Work&& work) {
  Workers workers;
  workers.Run(threads, std::forward<Work>(work));
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_ON_THREADS_H_
