// thread_sync.h on Windows' slim reader/writer lock (taken exclusively)
// and condition variable, which wait and wake inside the process (under
// Wine too: no round trip to its server).
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <exception>
#include <system_error>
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

struct SyncThread::Handle {
  HANDLE thread = nullptr;
};

SyncThread::SyncThread() = default;
SyncThread::SyncThread(SyncThread&&) noexcept = default;
SyncThread& SyncThread::operator=(SyncThread&&) noexcept = default;

SyncThread::~SyncThread() {
  // As a std::thread neither joined nor let go.
  if (handle_ && handle_->thread != nullptr) std::terminate();
}

void SyncThread::Join() {
  WaitForSingleObject(handle_->thread, INFINITE);
  CloseHandle(handle_->thread);
  handle_->thread = nullptr;
}

void SyncThread::Detach() {
  CloseHandle(handle_->thread);
  handle_->thread = nullptr;
}

namespace {

// An exception out of run() ends the program, as from a std::thread.
unsigned __stdcall RunThread(void* arg) noexcept {
  const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
  (*run)();
  return 0;
}

}  // namespace

SyncThread StartThread(std::function<void()> run) {
  auto owned = std::make_unique<std::function<void()>>(std::move(run));
  SyncThread started;
  started.handle_ = std::make_unique<SyncThread::Handle>();
  const uintptr_t thread = _beginthreadex(nullptr, 0, RunThread, owned.get(), 0, nullptr);
  if (thread == 0) throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  owned.release();  // the thread's now
  started.handle_->thread = reinterpret_cast<HANDLE>(thread);
  return started;
}

}  // namespace tabrin::data
