// A stream of bytes to import from: a file, or the one member of a zip
// archive. Readers pull bytes from it and never see where they come from.
#ifndef TABRIN_IMPORT_BYTE_SOURCE_H_
#define TABRIN_IMPORT_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tabrin::import {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Reads up to `size` bytes into `out`: the count read, 0 at the end of
  // the stream, -1 on a failure (error() says what, in one line without the
  // file name). Short counts before the end are allowed.
  virtual long Read(char* out, size_t size) = 0;
  virtual const std::string& error() const = 0;
  // For the progress line: how far through the file on disk the stream has
  // come (compressed bytes for a zip member), and the file's size (0 when
  // it cannot be known, such as a pipe).
  virtual uint64_t consumed() const = 0;
  virtual uint64_t total() const = 0;

 protected:
  ByteSource() = default;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_BYTE_SOURCE_H_
