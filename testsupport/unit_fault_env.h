// The operating-system seam for unit tests: the system's own Env, and an
// Env that wraps any other and makes chosen calls fail, so that a test can
// see the engine's answer to a fault the real system gives only with a
// full disk, a quota, a dying disk, another program or a file cut short.
// It runs the same on every system, where the real faults need fork,
// resource limits, file modes, a preloaded library or a small mount.
//
// Faults are named by the kind of file (pending or scratch) or by a file's
// last name part (letter case ignored: "FIDEEN03.dbf"), and strike every
// file of that kind or name, those already open included. Every call that
// no fault strikes goes to the wrapped Env unchanged. A FaultEnv outlives
// every file made through it.
#ifndef TABRIN_TESTSUPPORT_UNIT_FAULT_ENV_H_
#define TABRIN_TESTSUPPORT_UNIT_FAULT_ENV_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/env.h"

namespace tabrin::testsupport {

// The system's Env, as the program's main chooses it.
data::Env& SystemEnv();

// The files of the seam that write.
enum class WrittenFile { kPending, kScratch };

class FaultEnv final : public data::Env {
 public:
  explicit FaultEnv(data::Env& base);
  FaultEnv() : FaultEnv(SystemEnv()) {}
  ~FaultEnv() override;

  // The `nth` write (Append or WriteAt, counted from 1 from this call on)
  // to a file of kind `file`, and every write to that file after it, fails
  // with `why` (kNoSpace: the disk is full; kQuota; kOther: an I/O error).
  void FailWrite(WrittenFile file, int nth, data::Status::Code why);
  // Creating a file of kind `file` is refused with `why` (kInUse: the
  // folder takes no new file; kOther: the file system makes no unnamed
  // file and no hidden one either).
  void RefuseCreate(WrittenFile file, data::Status::Code why = data::Status::Code::kInUse);
  // Every pending file's Flush, and the flush of its Commit, is refused
  // with `why`: the file is dropped, as a failed flush leaves it (nothing
  // behind).
  void FailFlush(data::Status::Code why = data::Status::Code::kIoError);
  // OpenExclusive of `name` is refused with `why` (kInUse: another program
  // holds it).
  void RefuseOpen(const std::string& name, data::Status::Code why = data::Status::Code::kInUse);
  // Reads of `name` through ReadAt stop at byte `end`, as if the file
  // ended there; its size and mapping are unchanged.
  void CutReads(const std::string& name, uint64_t end);
  // The mappings of `name` have lost their bytes (another program cut the
  // file): faulted() is true from now on. The size is left as it is: the
  // engine learns of the loss from the mapping.
  void LoseMappings(const std::string& name);
  // The mappings of `name` say that every page is entered as part of a
  // large page (FileMapping::InLargePage), as the system's cache holds a
  // table written in large runs: the engine reads it through them where
  // that is the cheaper way.
  void EnterLargePages(const std::string& name);
  // As many processors as `n` (0: as the wrapped Env says).
  void SetProcessors(unsigned n);
  // Every fault off; the counts start again.
  void Clear();

  // How many times RemoveLeftovers was asked for `final_path`'s last name
  // part (letter case ignored).
  int leftover_sweeps(const std::string& name) const;

  std::unique_ptr<data::ExclusiveFile> OpenExclusive(const std::string& path,
                                                     data::Status* status) override;
  std::optional<std::string> FindFile(std::string_view file_name) override;
  std::unique_ptr<data::PendingFile> CreatePending(const std::string& final_path,
                                                   data::Status* status) override;
  void RemoveLeftovers(const std::string& final_path) override;
  data::Status RemoveFile(const std::string& path) override;
  std::unique_ptr<data::ScratchFile> CreateScratch(const std::string& dir,
                                                   data::Status* status) override;
  uint64_t FreePhysicalMemoryKb() override;
  unsigned Processors() override;
  bool WriteNewFile(const std::string& path, std::string_view bytes) override;
  bool AppendToFile(const std::string& path, std::string_view bytes) override;

  struct State;

 private:
  data::Env& base_;
  std::shared_ptr<State> state_;
};

}  // namespace tabrin::testsupport

#endif  // TABRIN_TESTSUPPORT_UNIT_FAULT_ENV_H_
