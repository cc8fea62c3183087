// thread_sync.h on the standard mutex and condition variable, which wait
// inside the process here already (futexes, on Linux), and on the standard
// threads, started on Linux away from the processor of their starter.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "data/thread_sync.h"

namespace tabrin::data {

struct SyncMutex::State {
  std::mutex mutex;
};

SyncMutex::SyncMutex() : state_(std::make_unique<State>()) {}
SyncMutex::~SyncMutex() = default;
void SyncMutex::lock() { state_->mutex.lock(); }
void SyncMutex::unlock() { state_->mutex.unlock(); }

struct SyncCondition::State {
  std::condition_variable condition;
};

SyncCondition::SyncCondition() : state_(std::make_unique<State>()) {}
SyncCondition::~SyncCondition() = default;

void SyncCondition::Wait(std::unique_lock<SyncMutex>& lock) {
  // The standard wait takes a lock of the standard mutex: one adopted
  // from ours for the wait, and given back to it after.
  std::unique_lock<std::mutex> inner(lock.mutex()->state_->mutex, std::adopt_lock);
  state_->condition.wait(inner);
  inner.release();
}

void SyncCondition::NotifyOne() { state_->condition.notify_one(); }
void SyncCondition::NotifyAll() { state_->condition.notify_all(); }

struct SyncThread::Handle {
  std::thread thread;
};

SyncThread::SyncThread() = default;
SyncThread::SyncThread(SyncThread&&) noexcept = default;
SyncThread& SyncThread::operator=(SyncThread&&) noexcept = default;
SyncThread::~SyncThread() = default;  // std::thread's own check: joined or detached
void SyncThread::Join() { handle_->thread.join(); }
void SyncThread::Detach() { handle_->thread.detach(); }

namespace {

std::thread StartStdThread(std::function<void()> run) {
#ifdef __linux__
  cpu_set_t allowed;
  const int here = sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
      CPU_ISSET(here, &allowed) && CPU_COUNT(&allowed) > 1) {
    // The new thread waits at the gate until it has been moved off this
    // processor; past it, it may run anywhere the process may again. (Were
    // it to widen its processors before it was moved, the move would stay.)
    auto gate = std::make_shared<std::mutex>();
    std::unique_lock<std::mutex> moving(*gate);
    std::thread thread([gate, allowed, run = std::move(run)] {
      { std::lock_guard<std::mutex> moved(*gate); }
      pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
      run();
    });
    cpu_set_t away = allowed;
    CPU_CLR(here, &away);
    // Should the move fail, the thread starts as it would have anyway.
    pthread_setaffinity_np(thread.native_handle(), sizeof away, &away);
    return thread;
  }
#endif
  return std::thread(std::move(run));
}

}  // namespace

SyncThread StartThread(std::function<void()> run) {
  SyncThread started;
  started.handle_ = std::make_unique<SyncThread::Handle>();
  started.handle_->thread = StartStdThread(std::move(run));
  return started;
}

}  // namespace tabrin::data
