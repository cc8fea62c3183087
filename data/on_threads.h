// Starting the index build's threads: every thread of the sort and of the
// tree writer starts here, so that each one is joined on every path and a
// failure on any reaches the thread that waits for them.
//
// ThreadGroup starts threads that run beside the caller until it joins
// them (the sort reads the next part while the tree is written); OnThreads
// runs one piece of work on several threads, the caller's among them, and
// returns when all are done.
#ifndef TABRIN_DATA_ON_THREADS_H_
#define TABRIN_DATA_ON_THREADS_H_

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// Runs work(t) for t in 0..threads-1, t = 0 on the calling thread and the
// others on threads of their own, and returns when all are done. The first
// exception thrown by any of them is thrown here once all are joined (the
// calling thread's before the others'); a thread that cannot be started
// has its share run on the calling thread.
template <typename Work>
void OnThreads(unsigned threads, Work&& work) {
  std::exception_ptr failure;
  {
    ThreadGroup group;
    for (unsigned t = 1; t < threads; ++t) {
      if (!group.Start([&work, t] { work(t); })) {
        try {
          work(t);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      }
    }
    try {
      work(0u);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    try {
      group.Join();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_ON_THREADS_H_
