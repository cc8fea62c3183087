/*
 * Answers page questions through a descriptor or a shared mapping; CachedKib counts over a
 * MappedFile, whose null data() covers a missing, empty or unmappable file alike.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "bench/file_pages.h"

namespace tabrin::bench {

bool DropFromPageCache(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  fdatasync(fd);
  const int rc = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  return rc == 0;
}

long CachedKib(const std::string& path) {
  const MappedFile file(path);
  if (file.data() == nullptr) return -1;
  const long page = sysconf(_SC_PAGESIZE);
  const size_t page_size = static_cast<size_t>(page);
  // Rounds up, since mincore fills one byte per page: 10,000 bytes in 4,096-byte pages need 3.
  std::vector<unsigned char> in((file.size() + page_size - 1) / page_size);
  long pages = 0;
  // mincore wants the mapping's own address; the mapping is only read.
  if (mincore(const_cast<unsigned char*>(file.data()), file.size(), in.data()) == 0) {
    // Only the lowest bit tells whether the page is resident; the other bits are reserved.
    for (unsigned char c : in) pages += c & 1;
  }
  return pages * page / 1024;
}

MappedFile::MappedFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    void* m = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (m != MAP_FAILED) {
      data_ = static_cast<const unsigned char*>(m);
      size_ = size;
    }
  }
  // The mapping outlives the descriptor, so closing here is right on success too.
  close(fd);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(const_cast<unsigned char*>(data_), size_);
}

}  // namespace tabrin::bench
