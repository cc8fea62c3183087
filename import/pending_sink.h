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
  bool Append(const void* data, size_t size) override { return file_.Append(data, size); }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    return file_.WriteAt(offset, data, size);
  }
  bool Close() override { return file_.status().ok(); }

 private:
  data::PendingFile& file_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_PENDING_SINK_H_
