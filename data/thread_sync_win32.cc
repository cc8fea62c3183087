// thread_sync.h on Windows' slim reader/writer lock (taken exclusively)
// and condition variable, which wait and wake inside the process (under
// Wine too: no round trip to its server).
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <utility>

#include "data/thread_sync.h"

namespace tabrin::data {

struct SyncMutex::State {
  SRWLOCK lock = SRWLOCK_INIT;
};

SyncMutex::SyncMutex() : state_(std::make_unique<State>()) {}
SyncMutex::~SyncMutex() = default;
void SyncMutex::lock() { AcquireSRWLockExclusive(&state_->lock); }
void SyncMutex::unlock() { ReleaseSRWLockExclusive(&state_->lock); }

struct SyncCondition::State {
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

SyncCondition::SyncCondition() : state_(std::make_unique<State>()) {}
SyncCondition::~SyncCondition() = default;

void SyncCondition::Wait(std::unique_lock<SyncMutex>& lock) {
  // Without a time limit the wait ends only when woken.
  SleepConditionVariableSRW(&state_->condition, &lock.mutex()->state_->lock, INFINITE, 0);
}

void SyncCondition::NotifyOne() { WakeConditionVariable(&state_->condition); }
void SyncCondition::NotifyAll() { WakeAllConditionVariable(&state_->condition); }

std::thread StartThread(std::function<void()> run) { return std::thread(std::move(run)); }

}  // namespace tabrin::data
