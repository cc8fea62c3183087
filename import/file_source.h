// A file on disk as a ByteSource: read front to back in the sizes the reader
// asks for, straight from the system (no second buffer in between).
#ifndef TABRIN_IMPORT_FILE_SOURCE_H_
#define TABRIN_IMPORT_FILE_SOURCE_H_

#include <cstdio>
#include <memory>
#include <string>

#include "import/byte_source.h"

namespace tabrin::import {

class FileSource : public ByteSource {
 public:
  // Null with *error set ("cannot open it: No such file or directory") when
  // `path` cannot be opened for reading.
  static std::unique_ptr<FileSource> Open(const std::string& path, std::string* error);
  ~FileSource() override;

  long Read(char* out, size_t size) override;
  const std::string& error() const override { return error_; }
  uint64_t consumed() const override { return consumed_; }
  // The size of a regular file; 0 for a pipe or a device.
  uint64_t total() const override { return total_; }

 private:
  FileSource(std::FILE* file, uint64_t total) : file_(file), total_(total) {}

  std::FILE* file_;
  uint64_t total_;
  uint64_t consumed_ = 0;
  std::string error_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_FILE_SOURCE_H_
