// Byte sources for the tests of the readers: text held in memory (read in
// pieces of a chosen size, so that lines cross the reads), and a file on
// disk for the real lists.
#ifndef TABRIN_IMPORT_TESTS_TEST_SOURCES_H_
#define TABRIN_IMPORT_TESTS_TEST_SOURCES_H_

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "import/byte_source.h"

namespace tabrin::import {

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text, size_t piece = SIZE_MAX)
      : text_(std::move(text)), piece_(piece) {}
  long Read(char* out, size_t size) override {
    size_t n = std::min({size, piece_, text_.size() - at_});
    std::memcpy(out, text_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  const std::string& error() const override { return error_; }
  uint64_t consumed() const override { return at_; }
  uint64_t total() const override { return text_.size(); }

 private:
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
  std::string error_;
};

// Fails after `good` bytes, as a disk that stops reading would.
class FailingSource : public StringSource {
 public:
  FailingSource(std::string text, size_t good) : StringSource(text.substr(0, good)) {}
  long Read(char* out, size_t size) override {
    long n = StringSource::Read(out, size);
    return n == 0 ? -1 : n;
  }
  const std::string& error() const override { return error_; }

 private:
  std::string error_ = "input/output error";
};

class TestFileSource : public ByteSource {
 public:
  explicit TestFileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (file_) {
      std::fseek(file_, 0, SEEK_END);
      total_ = static_cast<uint64_t>(std::ftell(file_));
      std::fseek(file_, 0, SEEK_SET);
    }
  }
  ~TestFileSource() override {
    if (file_) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr; }
  long Read(char* out, size_t size) override {
    size_t n = std::fread(out, 1, size, file_);
    consumed_ += n;
    return static_cast<long>(n);
  }
  const std::string& error() const override { return error_; }
  uint64_t consumed() const override { return consumed_; }
  uint64_t total() const override { return total_; }

 private:
  std::FILE* file_;
  uint64_t consumed_ = 0;
  uint64_t total_ = 0;
  std::string error_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_TEST_SOURCES_H_
