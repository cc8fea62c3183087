// Running one piece of work on several threads and waiting for all of them:
// the index build's only way of starting threads, so that every one of them
// is joined on every path and a failure on any reaches the caller.
#ifndef TABRIN_DATA_ON_THREADS_H_
#define TABRIN_DATA_ON_THREADS_H_

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tabrin::data {

// Each thread takes at least this many records of a piece of work: fewer
// would cost more in starting threads (and in their counts) than they spare.
inline constexpr size_t kRecordsPerThreadMin = size_t{1} << 15;

// How many of `threads` (at least one) share `size` records.
inline unsigned ThreadsFor(size_t size, unsigned threads) {
  return unsigned(std::clamp<size_t>(size / kRecordsPerThreadMin, 1, std::max(threads, 1u)));
}

// Runs work(t) for t in 0..threads-1, t = 0 on the calling thread and the
// others on threads of their own, and returns when all are done. The first
// exception thrown by any of them is thrown here once all are joined; a
// thread that cannot be started has its share run on the calling thread.
template <typename Work>
void OnThreads(unsigned threads, Work&& work) {
  std::mutex mutex;
  std::exception_ptr failure;
  auto guarded = [&](unsigned t) {
    try {
      work(t);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> started;
  struct Joiner {
    std::vector<std::thread>& threads;
    ~Joiner() {
      for (std::thread& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } joiner{started};
  for (unsigned t = 1; t < threads; ++t) {
    try {
      started.emplace_back(guarded, t);
    } catch (...) {  // no thread, or no room to keep one
      guarded(t);
    }
  }
  guarded(0);
  for (std::thread& t : started) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_ON_THREADS_H_
