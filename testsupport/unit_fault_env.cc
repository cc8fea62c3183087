/*
 * Wraps another Env and hands out its files inside wrappers that can be told to fail. FaultEnv's
 * setters record faults in one State, which the env and its files hold jointly. Mapping and
 * reading wrappers look their faults up by name at the time of the call, and writing wrappers by
 * kind of file, so a fault set late also strikes files already open. A call that meets no fault
 * goes on to the wrapped object. Written files remember the fault that struck them, and go on
 * failing with it.
 */
#include "testsupport/unit_fault_env.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "data/file_names.h"

namespace tabrin::testsupport {

using data::Status;

data::Env& SystemEnv() { return data::Env::Default(); }

namespace {

// One system code for every injected fault: the tests look at the status
// codes, and the engine shows system codes only for open errors, which it
// maps by status code.
constexpr int kFaultCode = 5;

Status Fault(Status::Code kind) { return Status(kind, kFaultCode); }

// The key faults by name are kept under: the last name part, upper-cased.
std::string NameKey(const std::string& path) {
  // Folds ASCII letters only, so "Fideen03.dbf" and "FIDEEN03.DBF" both give the key
  // "FIDEEN03.DBF". Setters and lookups must both go through here, or a fault would be stored
  // under a key that no file asks for.
  std::string key = data::BaseNameOf(path);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace

// Shared by the env and the files it made; the files are used from the
// build's threads, so every fault is read under the lock.
struct FaultEnv::State {
  struct Writes {
    int countdown = 0;  // 0: no fault; else the writes left until it
    Status::Code why = Status::Code::kOk;
  };
  // Faults of one name are independent of each other: setting one leaves the others as they were.
  struct Named {
    std::optional<Status::Code> refuse_open;
    std::optional<uint64_t> read_end;
    bool lost = false;
    bool large_pages = false;
  };

  mutable std::mutex mu;
  // Indexed by the value of WrittenFile, as is refuse_create, so a new kind of file needs both
  // arrays made longer. The countdown is shared by all files of a kind, not kept per file.
  Writes writes[2];
  std::optional<Status::Code> refuse_create[2];
  std::optional<Status::Code> fail_flush;
  std::map<std::string, Named> named;
  // RemoveLeftovers calls by name key. Clear leaves these counts alone.
  std::map<std::string, int> sweeps;
  unsigned processors = 0;

  // Whether this write fails; why in *status.
  bool WriteFails(WrittenFile file, Status* status) {
    std::lock_guard<std::mutex> lock(mu);
    Writes& w = writes[static_cast<int>(file)];
    if (w.countdown == 0) return false;
    // The countdown stops at 1 and stays there, which is what makes later writes fail too. With 3,
    // the first write leaves 2, the second leaves 1, and the third and those after it fail.
    if (w.countdown > 1) {
      --w.countdown;
      return false;
    }
    *status = Fault(w.why);
    return true;
  }
  Named NamedFaults(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mu);
    // Uses find and not [], so asking about a name without faults adds no entry. The result is a
    // copy, which the caller can read after the lock is released.
    auto it = named.find(key);
    return it == named.end() ? Named{} : it->second;
  }
};

namespace {

using State = FaultEnv::State;

class FaultMapping final : public data::FileMapping {
 public:
  FaultMapping(std::unique_ptr<data::FileMapping> base, std::shared_ptr<State> state,
               std::string key)
      : base_(std::move(base)), state_(std::move(state)), key_(std::move(key)) {
    // The bytes and size are those of the wrapped mapping, taken once here. They belong to base_,
    // which therefore has to live as long as this object.
    data_ = base_->data();
    size_ = base_->size();
  }
  void Advise(data::Advice advice) override { base_->Advise(advice); }
  void Populate(uint64_t offset, uint64_t size) override { base_->Populate(offset, size); }
  bool guarded() const override { return base_->guarded(); }
  bool InLargePage(uint64_t offset) const override {
    // The fault speaks only for offsets inside the mapping; beyond its end the wrapped mapping
    // answers.
    return (offset < size_ && state_->NamedFaults(key_).large_pages) || base_->InLargePage(offset);
  }
  // Only the report of the loss is simulated: the bytes stay mapped and readable.
  bool faulted() const override { return base_->faulted() || state_->NamedFaults(key_).lost; }
  bool Resident(uint64_t offset, uint64_t size) const override {
    return base_->Resident(offset, size);
  }

 private:
  std::unique_ptr<data::FileMapping> base_;
  std::shared_ptr<State> state_;
  std::string key_;
};

class FaultFile final : public data::ExclusiveFile {
 public:
  FaultFile(std::unique_ptr<data::ExclusiveFile> base, std::shared_ptr<State> state,
            std::string key)
      : base_(std::move(base)), state_(std::move(state)), key_(std::move(key)) {}

  size_t ReadAt(uint64_t offset, void* out, size_t size) override {
    if (const std::optional<uint64_t> end = state_->NamedFaults(key_).read_end) {
      // Must come before the subtraction below, which would wrap round for an offset past the end.
      // With the end at 100, a read of 20 bytes at 90 is cut to 10, and one at 100 gives 0.
      if (offset >= *end) return 0;
      if (size > *end - offset) size = static_cast<size_t>(*end - offset);
    }
    return base_->ReadAt(offset, out, size);
  }
  std::optional<uint64_t> Size() override { return base_->Size(); }
  bool reads_side_by_side() const override { return base_->reads_side_by_side(); }
  void Advise(data::Advice advice) override { base_->Advise(advice); }
  void WillNeed(uint64_t offset, uint64_t size) override { base_->WillNeed(offset, size); }
  std::unique_ptr<data::FileMapping> Map() override {
    std::unique_ptr<data::FileMapping> map = base_->Map();
    if (!map) return nullptr;
    // The mapping gets the file's key, so faults set by name reach it as well.
    return std::make_unique<FaultMapping>(std::move(map), state_, key_);
  }
  // Struck by the same faults.
  std::unique_ptr<data::ExclusiveFile> OpenReader() override {
    std::unique_ptr<data::ExclusiveFile> reader = base_->OpenReader();
    if (!reader) return nullptr;
    return std::make_unique<FaultFile>(std::move(reader), state_, key_);
  }
  bool read_only() const override { return base_->read_only(); }

 private:
  std::unique_ptr<data::ExclusiveFile> base_;
  std::shared_ptr<State> state_;
  std::string key_;
};

// A pending file whose first fault is final: status_ keeps it, and later writes, Flush and Commit
// return it without reaching base_. A failed write keeps base_, so ReadBack still works; a failed
// flush drops it.
class FaultPendingFile final : public data::PendingFile {
 public:
  FaultPendingFile(std::unique_ptr<data::PendingFile> base, std::shared_ptr<State> state)
      : base_(std::move(base)), state_(std::move(state)), final_path_(base_->final_path()) {}

  const std::string& final_path() const override { return final_path_; }
  Status Append(const void* data, size_t size) override {
    return Writable() ? base_->Append(data, size) : status_;
  }
  Status WriteAt(uint64_t offset, const void* data, size_t size) override {
    return Writable() ? base_->WriteAt(offset, data, size) : status_;
  }
  std::unique_ptr<data::ExclusiveFile> ReadBack() override {
    if (!base_) return nullptr;
    std::unique_ptr<data::ExclusiveFile> view = base_->ReadBack();
    if (!view) return nullptr;
    // The view is keyed by the final name, so CutReads on that name also cuts what is read back
    // before the commit.
    return std::make_unique<FaultFile>(std::move(view), state_, NameKey(final_path_));
  }
  Status Flush() override { return Flushable() ? base_->Flush() : status_; }
  Status Commit() override { return Flushable() ? base_->Commit() : status_; }

 private:
  // False, the file dropped as a refused flush leaves it (nothing), when
  // flushes fail; status_ then says why.
  bool Flushable() {
    // An earlier failed write stops the flush and the commit too, with the write's own status.
    if (!base_ || !status_.ok()) return false;
    std::optional<Status::Code> flush;
    {
      // Held just for the copy, so the wrapped file is destroyed below without the lock.
      std::lock_guard<std::mutex> lock(state_->mu);
      flush = state_->fail_flush;
    }
    if (!flush) return true;
    status_ = Fault(*flush);
    base_.reset();
    return false;
  }
  bool Writable() {
    if (!base_ || !status_.ok()) return false;
    return !state_->WriteFails(WrittenFile::kPending, &status_);
  }

  std::unique_ptr<data::PendingFile> base_;
  std::shared_ptr<State> state_;
  // A copy, so that final_path() still answers once base_ is gone. It is initialised from base_
  // and so must be declared after it.
  std::string final_path_;
  Status status_;
};

class FaultScratchFile final : public data::ScratchFile {
 public:
  FaultScratchFile(std::unique_ptr<data::ScratchFile> base, std::shared_ptr<State> state)
      : base_(std::move(base)), state_(std::move(state)) {}
  Status Append(const void* data, size_t size) override {
    // Once failed_ is set the shared countdown is no longer asked, so this file keeps failing even
    // after Clear. Reads are not affected.
    if (!failed_.ok() || state_->WriteFails(WrittenFile::kScratch, &failed_)) return failed_;
    return base_->Append(data, size);
  }
  size_t ReadAt(uint64_t offset, void* out, size_t size) override {
    return base_->ReadAt(offset, out, size);
  }

 private:
  std::unique_ptr<data::ScratchFile> base_;
  std::shared_ptr<State> state_;
  Status failed_;  // the fault, once it struck
};

}  // namespace

// The wrapped Env is held by reference and not owned: it must outlive this one.
FaultEnv::FaultEnv(data::Env& base) : base_(base), state_(std::make_shared<State>()) {}
FaultEnv::~FaultEnv() = default;

void FaultEnv::FailWrite(WrittenFile file, int nth, Status::Code why) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // An nth below 1 is taken as 1, because a countdown of 0 means no fault. A new call replaces the
  // earlier countdown for that kind.
  state_->writes[static_cast<int>(file)] = State::Writes{nth < 1 ? 1 : nth, why};
}

void FaultEnv::RefuseCreate(WrittenFile file, Status::Code why) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->refuse_create[static_cast<int>(file)] = why;
}

void FaultEnv::FailFlush(Status::Code why) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->fail_flush = why;
}

void FaultEnv::RefuseOpen(const std::string& name, Status::Code why) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->named[NameKey(name)].refuse_open = why;
}

void FaultEnv::CutReads(const std::string& name, uint64_t end) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->named[NameKey(name)].read_end = end;
}

void FaultEnv::EnterLargePages(const std::string& name) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->named[NameKey(name)].large_pages = true;
}

void FaultEnv::LoseMappings(const std::string& name) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->named[NameKey(name)].lost = true;
}

void FaultEnv::SetProcessors(unsigned n) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->processors = n;
}

// Affects calls from now on. A pending or scratch file that a fault has already struck keeps its
// failure.
void FaultEnv::Clear() {
  std::lock_guard<std::mutex> lock(state_->mu);
  for (auto& w : state_->writes) w = State::Writes{};
  for (auto& r : state_->refuse_create) r.reset();
  state_->fail_flush.reset();
  state_->named.clear();
  state_->processors = 0;
}

int FaultEnv::leftover_sweeps(const std::string& name) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  auto it = state_->sweeps.find(NameKey(name));
  return it == state_->sweeps.end() ? 0 : it->second;
}

std::unique_ptr<data::ExclusiveFile> FaultEnv::OpenExclusive(const std::string& path,
                                                             Status* status) {
  const std::string key = NameKey(path);
  // Tested before the wrapped Env is called, so a refused open does not touch the real file.
  if (const std::optional<Status::Code> refuse = state_->NamedFaults(key).refuse_open) {
    *status = Fault(*refuse);
    return nullptr;
  }
  std::unique_ptr<data::ExclusiveFile> file = base_.OpenExclusive(path, status);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), state_, key);
}

// Not subject to faults: a name whose opening is refused can still be found.
std::optional<std::string> FaultEnv::FindFile(std::string_view file_name) {
  return base_.FindFile(file_name);
}

std::unique_ptr<data::PendingFile> FaultEnv::CreatePending(const std::string& final_path,
                                                           Status* status) {
  {
    // The lock covers the test alone and is released before the wrapped Env creates the file.
    std::lock_guard<std::mutex> lock(state_->mu);
    if (const auto& refuse = state_->refuse_create[static_cast<int>(WrittenFile::kPending)]) {
      *status = Fault(*refuse);
      return nullptr;
    }
  }
  std::unique_ptr<data::PendingFile> file = base_.CreatePending(final_path, status);
  if (!file) return nullptr;
  return std::make_unique<FaultPendingFile>(std::move(file), state_);
}

void FaultEnv::RemoveLeftovers(const std::string& final_path) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Counts the request, whether or not there is anything to remove.
    ++state_->sweeps[NameKey(final_path)];
  }
  base_.RemoveLeftovers(final_path);
}

Status FaultEnv::RemoveFile(const std::string& path) { return base_.RemoveFile(path); }

std::unique_ptr<data::ScratchFile> FaultEnv::CreateScratch(const std::string& dir, Status* status) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (const auto& refuse = state_->refuse_create[static_cast<int>(WrittenFile::kScratch)]) {
      *status = Fault(*refuse);
      return nullptr;
    }
  }
  std::unique_ptr<data::ScratchFile> file = base_.CreateScratch(dir, status);
  if (!file) return nullptr;
  return std::make_unique<FaultScratchFile>(std::move(file), state_);
}

uint64_t FaultEnv::FreePhysicalMemoryKb() { return base_.FreePhysicalMemoryKb(); }

unsigned FaultEnv::Processors() {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    // 0 means no override, so the wrapped Env is asked, outside the lock.
    if (state_->processors != 0) return state_->processors;
  }
  return base_.Processors();
}

// Goes straight to the wrapped Env, like AppendToFile: neither uses up the countdown of FailWrite
// nor is failed by it.
bool FaultEnv::WriteNewFile(const std::string& path, std::string_view bytes) {
  return base_.WriteNewFile(path, bytes);
}

bool FaultEnv::AppendToFile(const std::string& path, std::string_view bytes) {
  return base_.AppendToFile(path, bytes);
}

}  // namespace tabrin::testsupport
