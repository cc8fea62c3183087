// The first bytes of a stream, read to recognise what it holds, given back
// before the rest of it: the reader chosen sees the stream from its first
// byte, and nothing is read twice from the file.
#ifndef TABRIN_IMPORT_REPLAY_SOURCE_H_
#define TABRIN_IMPORT_REPLAY_SOURCE_H_

#include <memory>
#include <string>

#include "import/byte_source.h"

namespace tabrin::import {

class ReplaySource : public ByteSource {
 public:
  // `prefix` holds the bytes already read from `rest`.
  ReplaySource(std::string prefix, std::unique_ptr<ByteSource> rest)
      : prefix_(std::move(prefix)), rest_(std::move(rest)) {}

  long Read(char* out, size_t size) override;
  const std::string& error() const override { return rest_->error(); }
  uint64_t consumed() const override { return rest_->consumed(); }
  uint64_t total() const override { return rest_->total(); }

 private:
  std::string prefix_;
  size_t replayed_ = 0;
  std::unique_ptr<ByteSource> rest_;
};

// Reads from `source` until `*prefix` holds `size` bytes or the stream
// ends: false (with the source's error) on a failure.
bool ReadPrefix(ByteSource& source, size_t size, std::string* prefix);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_REPLAY_SOURCE_H_
