// Byte sources for the tests of the readers: text held in memory (read in
// pieces of a chosen size, so that lines cross the reads), and one that
// fails part way. The real lists are read through the importer's own
// FileSource.
#ifndef TABRIN_IMPORT_TESTS_TEST_SOURCES_H_
#define TABRIN_IMPORT_TESTS_TEST_SOURCES_H_

#include <string>

#include "import/byte_source.h"
#include "import/memory_source.h"

namespace tabrin::import {

// Text held in memory, read in pieces of a chosen size.
using StringSource = MemorySource;

// Fails after `good` bytes, as a disk that stops reading would.
class FailingSource : public MemorySource {
 public:
  FailingSource(std::string text, size_t good) : MemorySource(text.substr(0, good)) {}
  long Read(char* out, size_t size) override {
    long n = MemorySource::Read(out, size);
    return n == 0 ? -1 : n;
  }
  const std::string& error() const override { return error_; }

 private:
  std::string error_ = "input/output error";
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_TEST_SOURCES_H_
