// Threads started through StartThread on Linux: each begins away from its
// starter's processor, and must then be as free as its starter to run on
// any of the process's processors. A thread left pinned where it was moved
// would keep a search's share off one processor for the rest of the
// session.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include "data/thread_sync.h"

namespace tabrin::data {
namespace {

bool SameProcessors(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b) != 0; }

// The processors a thread started from here may run on, once running.
cpu_set_t ProcessorsOfAThreadStartedHere() {
  cpu_set_t seen;
  CPU_ZERO(&seen);
  bool ran = false;
  StartThread([&] { ran = sched_getaffinity(0, sizeof seen, &seen) == 0; }).Join();
  EXPECT_TRUE(ran);
  return seen;
}

TEST(StartThreadTest, AStartedThreadMayRunWhereverItsStarterMay) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  // Many times: a thread that widened its processors before it was moved
  // would be left on the narrower set only now and then.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(SameProcessors(ProcessorsOfAThreadStartedHere(), mine)) << "thread " << i;
  }
}

TEST(StartThreadTest, AStarterHeldToOneProcessorStartsThreadsHeldThereToo) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
  const cpu_set_t seen = ProcessorsOfAThreadStartedHere();
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof mine, &mine), 0);
  EXPECT_TRUE(SameProcessors(seen, one));
}

}  // namespace
}  // namespace tabrin::data
