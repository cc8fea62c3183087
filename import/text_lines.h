// The lines of a text list, pulled from a ByteSource through one large
// buffer: no allocation per line once the buffer is there.
//
// A line ends at LF; a CR before the LF is dropped (FIDE's current files
// have CRLF ends, the older copies LF). The last line needs no LF. A line of
// more than kMaxLineBytes bytes is no line of any FIDE list: the stream
// fails there, so that a binary file or a text without line ends is never
// held in memory whole.
#ifndef TABRIN_IMPORT_TEXT_LINES_H_
#define TABRIN_IMPORT_TEXT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "import/byte_source.h"

namespace tabrin::import {

class TextLines {
 public:
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr size_t kBufferBytes = size_t{1} << 20;

  enum class Result { kLine, kEnd, kFailed };

  explicit TextLines(std::unique_ptr<ByteSource> source);

  // The next line into *line (without its end), valid until the next call.
  // kFailed: error() says why, in one line starting "line N: ".
  Result Next(std::string_view* line);
  // The number of the line Next last gave (from 1).
  uint64_t line_number() const { return line_number_; }
  const std::string& error() const { return error_; }
  const ByteSource& source() const { return *source_; }

 private:
  // Moves the unread tail to the front and reads more behind it; false at
  // the end of the stream or on a failure (failed_ set).
  bool Fill();

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;  // first unread byte
  size_t end_ = 0;    // one past the last byte read
  bool at_end_ = false;
  uint64_t line_number_ = 0;
  std::string error_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TEXT_LINES_H_
