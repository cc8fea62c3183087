// A dBase sink that keeps the table in memory, for tests of what is written.
#ifndef TABRIN_IMPORT_TESTS_STRING_SINK_H_
#define TABRIN_IMPORT_TESTS_STRING_SINK_H_

#include <cstring>
#include <string>

#include "tools/dbf_writer.h"

namespace tabrin::import {

class StringSink : public tools::DbfSink {
 public:
  bool Append(const void* data, size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
    return fail_after < 0 || static_cast<long>(bytes.size()) <= fail_after;
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    if (offset + size > bytes.size()) return false;
    std::memcpy(&bytes[offset], data, size);
    return true;
  }
  bool Close() override {
    closed = true;
    return true;
  }

  std::string bytes;
  bool closed = false;
  long fail_after = -1;  // >= 0: appends past this many bytes fail
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_STRING_SINK_H_
