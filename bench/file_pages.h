// The benchmark driver's view of a file's pages, from the system it runs
// on: file_pages_posix.cc (posix_fadvise, mincore, mmap) or
// file_pages_win32.cc (a file mapping; the cache figures are not available
// there).
#ifndef TABRIN_BENCH_FILE_PAGES_H_
#define TABRIN_BENCH_FILE_PAGES_H_

#include <cstddef>
#include <string>

namespace tabrin::bench {

// Drops `path` from the page cache (written back first, or its dirty pages
// would stay): the next read of it comes from the disk. False if the file
// cannot be opened or the system offers no such drop (Windows).
bool DropFromPageCache(const std::string& path);

// KiB of `path` in the page cache now; -1 where the file cannot be read or
// the system does not tell (Windows).
long CachedKib(const std::string& path);

// The whole of a file mapped read-only while the object lives; data() is
// null when it cannot be opened or mapped (or is empty).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace tabrin::bench

#endif  // TABRIN_BENCH_FILE_PAGES_H_
