// The dBase writer's sink over a pending file of the seam (data/env.h): the
// table is written under no name (or a hidden one) and takes its name only
// when the import commits it. Close does not commit.
#ifndef TABRIN_IMPORT_PENDING_SINK_H_
#define TABRIN_IMPORT_PENDING_SINK_H_

#include "data/env.h"
#include "tools/dbf_writer.h"

namespace tabrin::import {

class PendingSink : public tools::DbfSink {
 public:
  explicit PendingSink(data::PendingFile& file) : file_(file) {}
  bool Append(const void* data, size_t size) override {
    return (status_ = file_.Append(data, size)).ok();
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    return (status_ = file_.WriteAt(offset, data, size)).ok();
  }
  bool Close() override { return status_.ok(); }
  size_t run_bytes() const override { return kFileRunBytes; }

  // Why the table could not be written (the pending file's first failure,
  // which it returns to every write after it); ok while nothing failed.
  const data::Status& status() const { return status_; }

 private:
  data::PendingFile& file_;
  data::Status status_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_PENDING_SINK_H_
