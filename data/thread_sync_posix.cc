// thread_sync.h on the standard mutex and condition variable, which wait
// inside the process here already (futexes, on Linux).
#include <condition_variable>
#include <mutex>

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

}  // namespace tabrin::data
