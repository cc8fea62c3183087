/*
 * Reads a file in order through an unbuffered stdio stream, which the object owns from a
 * successful Open until its destructor closes it. Open reports its failure through the caller's
 * string, while a later read failure is kept in error_ and makes Read return -1 from then on.
 */
#include "import/file_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tabrin::import {

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::string("cannot open it: ") + std::strerror(errno);
    return nullptr;
  }
  // The readers ask for large pieces: stdio's own buffer would only add a
  // copy of each.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::error_code ec;
  uint64_t total = 0;
  if (std::filesystem::is_regular_file(path, ec)) {
    const auto size = std::filesystem::file_size(path, ec);
    // A failed size query does not fail the open: total just stays 0.
    if (!ec) total = size;
  }
  return std::unique_ptr<FileSource>(new FileSource(file, total));
}

FileSource::~FileSource() { std::fclose(file_); }

long FileSource::Read(char* out, size_t size) {
  if (!error_.empty()) return -1;
  const size_t n = std::fread(out, 1, size, file_);
  // fread returns 0 at the end of the file as well as on failure, and only ferror tells them
  // apart.
  if (n == 0 && std::ferror(file_)) {
    error_ = std::string("cannot read it: ") + std::strerror(errno);
    return -1;
  }
  consumed_ += n;
  return static_cast<long>(n);
}

}  // namespace tabrin::import
