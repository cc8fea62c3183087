#include "data/on_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tabrin::data {
namespace {

// The threads each share of a piece ran on, share by share.
std::vector<std::thread::id> RunPiece(Workers& workers, unsigned threads) {
  std::vector<std::thread::id> ran(threads);
  std::vector<int> times(threads, 0);
  workers.Run(threads, [&](unsigned t) {
    ran[t] = std::this_thread::get_id();
    ++times[t];
  });
  for (unsigned t = 0; t < threads; ++t) EXPECT_EQ(times[t], 1) << "share " << t;
  return ran;
}

TEST(WorkersTest, EachShareRunsOnceAndLaterPiecesReuseTheKeptThreads) {
  Workers workers;
  const std::vector<std::thread::id> first = RunPiece(workers, 4);
  EXPECT_EQ(first[0], std::this_thread::get_id());
  const std::set<std::thread::id> kept(first.begin() + 1, first.end());
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_FALSE(kept.count(std::this_thread::get_id()));
  // Fewer shares, then as many again: no thread beyond those kept.
  for (unsigned threads : {2u, 1u, 4u}) {
    const std::vector<std::thread::id> later = RunPiece(workers, threads);
    EXPECT_EQ(later[0], std::this_thread::get_id());
    for (unsigned t = 1; t < threads; ++t) EXPECT_TRUE(kept.count(later[t])) << "share " << t;
  }
  // More shares than ever: the kept threads take part, and more start.
  const std::vector<std::thread::id> more = RunPiece(workers, 6);
  EXPECT_EQ(std::set<std::thread::id>(more.begin(), more.end()).size(), 6u);
}

// Pieces one after another, as the searches of a session run them, some
// so short that a kept thread may still be on its way back to waiting for
// the next one when it starts: Run returns only once every share is done.
TEST(WorkersTest, ManyShortPiecesInARowEachReturnOnlyWhenAllTheirSharesAreDone) {
  constexpr unsigned kMost = 5;
  Workers workers;
  std::vector<std::atomic<int>> times(kMost);
  std::vector<int> expected(kMost, 0);  // the pieces with a share t so far
  for (int piece = 0; piece < 3000; ++piece) {
    const unsigned threads = 1 + static_cast<unsigned>(piece) % kMost;
    workers.Run(threads, [&](unsigned t) { times[t].fetch_add(1, std::memory_order_relaxed); });
    for (unsigned t = 0; t < threads; ++t) ++expected[t];
    for (unsigned t = 0; t < kMost; ++t) {
      ASSERT_EQ(times[t].load(std::memory_order_relaxed), expected[t])
          << "piece " << piece << " share " << t;
    }
  }
}

// Threads started ahead, beside the caller: pieces run at once, while
// they are still starting, and later, each share once; no more threads
// than asked for are kept; and workers whose threads are still starting
// end cleanly.
TEST(WorkersTest, ThreadsStartedAheadServeEachShareOnceWhileAndAfterStarting) {
  {
    Workers workers;
    workers.StartAhead(5);
    for (int piece = 0; piece < 200; ++piece) RunPiece(workers, 5);
    // The four started ahead take their shares once they run (however
    // long the system takes to start them).
    std::set<std::thread::id> seen;
    while (seen.size() < 5) {
      for (const std::thread::id id : RunPiece(workers, 5)) seen.insert(id);
      std::this_thread::yield();
    }
    workers.StartAhead(8);  // nothing: threads have started
    const std::vector<std::thread::id> more = RunPiece(workers, 7);
    EXPECT_EQ(std::set<std::thread::id>(more.begin(), more.end()).size(), 7u);
  }
  for (int i = 0; i < 20; ++i) {
    Workers workers;
    workers.StartAhead(6);
  }
}

TEST(WorkersTest, AFailureOnAnyShareIsThrownOnceAllAreDoneAndTheWorkersGoOn) {
  Workers workers;
  for (unsigned failing : {0u, 2u}) {
    std::atomic<int> done{0};
    EXPECT_THROW(workers.Run(4,
                             [&](unsigned t) {
                               if (t == failing) throw std::runtime_error("share failed");
                               ++done;
                             }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 3) << "failing share " << failing;
  }
  // Both the caller's share and a kept thread's failing: the caller's.
  try {
    workers.Run(3, [](unsigned t) { throw std::runtime_error(t == 0 ? "caller" : "kept"); });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "caller");
  }
  EXPECT_EQ(RunPiece(workers, 4).size(), 4u);
}

}  // namespace
}  // namespace tabrin::data
