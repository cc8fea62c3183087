// Bytes held in memory as a ByteSource, for the tests and the fuzz targets:
// at most `piece` bytes a read, so that readers meet short reads and values
// cut across reads.
#ifndef TABRIN_IMPORT_MEMORY_SOURCE_H_
#define TABRIN_IMPORT_MEMORY_SOURCE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "import/byte_source.h"

namespace tabrin::import {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, size_t piece = SIZE_MAX)
      : bytes_(std::move(bytes)), piece_(std::max<size_t>(piece, 1)) {}

  long Read(char* out, size_t size) override {
    const size_t n = std::min({size, piece_, bytes_.size() - at_});
    if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  const std::string& error() const override { return error_; }
  uint64_t consumed() const override { return at_; }
  uint64_t total() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_MEMORY_SOURCE_H_
