// An Env that passes everything to the system's, except that the pending
// file of one name fails as a full disk would: its appends once a given
// number of bytes is written, or its commit. For the import's tests of what
// a failed write of the table or of the index leaves behind
// (testsupport/unit_fault_env.h strikes every pending file alike).
#ifndef TABRIN_IMPORT_TESTS_FAULTY_ENV_H_
#define TABRIN_IMPORT_TESTS_FAULTY_ENV_H_

#include <memory>
#include <string>
#include <utility>

#include "data/env.h"
#include "testsupport/unit_fault_env.h"

namespace tabrin::import {

class FaultyEnv : public data::Env {
 public:
  // Appends to the pending file for a name ending in `suffix` fail (disk
  // full) once `bytes` would be passed.
  void FailAppendsAfter(std::string suffix, uint64_t bytes) {
    append_suffix_ = std::move(suffix);
    append_limit_ = bytes;
  }
  // The commit of the pending file for a name ending in `suffix` fails.
  void FailCommitOf(std::string suffix) { commit_suffix_ = std::move(suffix); }

  std::unique_ptr<data::ExclusiveFile> OpenExclusive(const std::string& path,
                                                     data::Status* status) override {
    return real_.OpenExclusive(path, status);
  }
  std::optional<std::string> FindFile(std::string_view name) override {
    return real_.FindFile(name);
  }
  std::unique_ptr<data::PendingFile> CreatePending(const std::string& final_path,
                                                   data::Status* status) override {
    std::unique_ptr<data::PendingFile> file = real_.CreatePending(final_path, status);
    if (file == nullptr) return file;
    const uint64_t limit = EndsWith(final_path, append_suffix_) ? append_limit_ : UINT64_MAX;
    return std::make_unique<Faulty>(std::move(file), limit, EndsWith(final_path, commit_suffix_));
  }
  void RemoveLeftovers(const std::string& path) override { real_.RemoveLeftovers(path); }
  data::Status RemoveFile(const std::string& path) override { return real_.RemoveFile(path); }
  std::unique_ptr<data::ScratchFile> CreateScratch(const std::string& dir,
                                                   data::Status* status) override {
    return real_.CreateScratch(dir, status);
  }
  uint64_t FreePhysicalMemoryKb() override { return real_.FreePhysicalMemoryKb(); }
  unsigned Processors() override { return real_.Processors(); }
  bool WriteNewFile(const std::string& path, std::string_view bytes) override {
    return real_.WriteNewFile(path, bytes);
  }
  bool AppendToFile(const std::string& path, std::string_view bytes) override {
    return real_.AppendToFile(path, bytes);
  }

 private:
  class Faulty : public data::PendingFile {
   public:
    Faulty(std::unique_ptr<data::PendingFile> file, uint64_t limit, bool fail_commit)
        : file_(std::move(file)), limit_(limit), fail_commit_(fail_commit) {}
    const std::string& final_path() const override { return file_->final_path(); }
    data::Status Append(const void* data, size_t size) override {
      if (full_ || written_ + size > limit_) {
        full_ = true;
        return Full();
      }
      written_ += size;
      return file_->Append(data, size);
    }
    data::Status WriteAt(uint64_t offset, const void* data, size_t size) override {
      return full_ ? Full() : file_->WriteAt(offset, data, size);
    }
    std::unique_ptr<data::ExclusiveFile> ReadBack() override { return file_->ReadBack(); }
    data::Status Flush() override { return full_ ? Full() : file_->Flush(); }
    data::Status Commit() override {
      if (fail_commit_ || full_) {
        full_ = true;
        file_.reset();  // nothing left behind, as a failed commit leaves
        return Full();
      }
      return file_->Commit();
    }

   private:
    static data::Status Full() { return data::Status(data::Status::Code::kNoSpace, 28); }

    std::unique_ptr<data::PendingFile> file_;
    uint64_t limit_;
    bool fail_commit_;
    bool full_ = false;
    uint64_t written_ = 0;
  };

  static bool EndsWith(const std::string& s, const std::string& suffix) {
    return !suffix.empty() && s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
  }

  data::Env& real_ = testsupport::SystemEnv();
  std::string append_suffix_;
  uint64_t append_limit_ = UINT64_MAX;
  std::string commit_suffix_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_FAULTY_ENV_H_
