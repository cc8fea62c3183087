#include "data/on_threads.h"

namespace tabrin::data {
namespace {

// Starts a thread that no one joins; false when none can be started.
bool StartDetached(std::function<void()> run) {
  try {
    StartThread(std::move(run)).Detach();
    return true;
  } catch (...) {  // no thread, or no room to keep one
    return false;
  }
}

}  // namespace

// What Workers and its kept threads share: each thread holds it, so that
// it lasts until the last of them has ended.
struct Workers::Crew : std::enable_shared_from_this<Crew> {
  // The thread StartAhead started: starts kept threads 1, 2, ... in turn
  // (each counted once it runs, so that a Run meanwhile gives it a share),
  // then serves as the last of them, ahead.
  void StartTheOthersThenServe() {
    unsigned t = 1;
    for (;; ++t) {
      {
        std::lock_guard<SyncMutex> lock(mutex);
        if (stop || t >= ahead) break;
      }
      if (!StartDetached([crew = shared_from_this(), t] { crew->Serve(t); })) break;
      std::lock_guard<SyncMutex> lock(mutex);
      started = t;
    }
    {
      std::lock_guard<SyncMutex> lock(mutex);
      started = t;
      starting = false;
    }
    Serve(t);
  }

  // The loop of kept thread t (1-based): each round that has a share for
  // it, its share; until the workers end.
  void Serve(unsigned t) {
    uint64_t served = 0;
    std::unique_lock<SyncMutex> lock(mutex);
    for (;;) {
      wake.Wait(lock, [&] { return stop || (round != served && t <= helping); });
      if (stop) return;
      served = round;
      const std::function<void(unsigned)>& run = *piece;
      lock.unlock();
      std::exception_ptr thrown;
      try {
        run(t);
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown && !failure) failure = thrown;
      if (--running == 0) done.NotifyOne();
    }
  }

  SyncMutex mutex;
  SyncCondition wake;  // a round begins, or the end
  SyncCondition done;  // the last share of a round is done
  // Guarded by mutex:
  const std::function<void(unsigned)>* piece = nullptr;
  uint64_t round = 0;
  unsigned helping = 0;  // the kept threads 1..helping have a share of it
  unsigned running = 0;  // of them, those not yet done
  bool stop = false;
  std::exception_ptr failure;  // the first a kept thread threw this round
  unsigned started = 0;        // kept threads, 1..started
  bool starting = false;       // StartAhead's thread is starting the others
  unsigned ahead = 0;          // the kept threads it has, 1..ahead
};

Workers::Workers() : crew_(std::make_shared<Crew>()) {}

Workers::~Workers() {
  {
    std::lock_guard<SyncMutex> lock(crew_->mutex);
    crew_->stop = true;
  }
  crew_->wake.NotifyAll();
}

void Workers::StartAhead(unsigned threads) {
  Crew& c = *crew_;
  {
    std::lock_guard<SyncMutex> lock(c.mutex);
    if (threads <= 1 || c.started > 0 || c.starting) return;
    c.starting = true;
    c.ahead = threads - 1;
  }
  if (!StartDetached([crew = crew_] { crew->StartTheOthersThenServe(); })) {
    std::lock_guard<SyncMutex> lock(c.mutex);
    c.starting = false;
  }
}

void Workers::RunPiece(unsigned threads, const std::function<void(unsigned)>& piece) {
  Crew& c = *crew_;
  // While the thread StartAhead started is starting the kept threads,
  // they start there, not here.
  for (;;) {
    unsigned next = 0;
    {
      std::lock_guard<SyncMutex> lock(c.mutex);
      if (c.starting || c.started + 1 >= threads) break;
      next = c.started + 1;
    }
    if (!StartDetached([crew = crew_, next] { crew->Serve(next); })) break;
    std::lock_guard<SyncMutex> lock(c.mutex);
    c.started = next;
  }
  unsigned helpers = 0;
  {
    std::lock_guard<SyncMutex> lock(c.mutex);
    helpers = std::min(threads - 1, c.started);
    c.piece = &piece;
    c.helping = helpers;
    c.running = helpers;
    ++c.round;
  }
  if (helpers > 0) c.wake.NotifyAll();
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
  std::unique_lock<SyncMutex> lock(c.mutex);
  c.done.Wait(lock, [&c] { return c.running == 0; });
  c.piece = nullptr;
  if (!failure) failure = c.failure;
  c.failure = nullptr;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tabrin::data
