/*
 * Splits a byte stream into lines inside one fixed buffer. Next looks for an LF after begin_ and,
 * finding none, has Fill slide the unread tail to the front and read more behind it. That slide
 * overwrites old bytes, so a view handed out earlier does not outlive it.
 */
#include "import/text_lines.h"

#include <cstring>

namespace tabrin::import {

TextLines::TextLines(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(new char[kBufferBytes]) {}

bool TextLines::Fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Next gives up on a tail longer than kMaxLineBytes + 1 before it calls here, so the slide above
  // leaves room to read.
  while (end_ < kBufferBytes) {
    long got = source_->Read(buffer_.get() + end_, kBufferBytes - end_);
    if (got < 0) {
      error_ = "line " + std::to_string(line_number_ + 1) + ": " + source_->error();
      at_end_ = true;
      return false;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
  }
  return true;
}

TextLines::Result TextLines::Next(std::string_view* line) {
  if (!error_.empty()) return Result::kFailed;
  size_t scanned = 0;  // bytes from begin_ known to hold no LF
  for (;;) {
    const char* from = buffer_.get() + begin_;
    const void* lf = std::memchr(from + scanned, '\n', end_ - begin_ - scanned);
    size_t length = lf ? static_cast<const char*>(lf) - from : end_ - begin_;
    // An unfinished line counts too, so the search ends without waiting for an LF.
    if (length > kMaxLineBytes + 1) {  // +1: room for the CR of a CRLF end
      error_ = "line " + std::to_string(line_number_ + 1) + ": a line of more than " +
               std::to_string(kMaxLineBytes) + " bytes";
      return Result::kFailed;
    }
    if (lf || (at_end_ && length > 0)) {
      ++line_number_;
      begin_ += length + (lf ? 1 : 0);
      if (length > 0 && from[length - 1] == '\r') --length;
      // Catches 4097 bytes with no CR among them, which the first check lets through.
      if (length > kMaxLineBytes) {
        error_ = "line " + std::to_string(line_number_) + ": a line of more than " +
                 std::to_string(kMaxLineBytes) + " bytes";
        return Result::kFailed;
      }
      *line = std::string_view(from, length);
      return Result::kLine;
    }
    if (at_end_) return error_.empty() ? Result::kEnd : Result::kFailed;
    // Counted from begin_, so it stays right when Fill moves the tail.
    scanned = length;
    Fill();
  }
}

}  // namespace tabrin::import
