#include <windows.h>

#include "bench/file_pages.h"

namespace tabrin::bench {

// Windows has no call that drops one file's pages from its cache, nor one
// that counts them: the cold start is measured on Unix only.
bool DropFromPageCache(const std::string&) { return false; }

long CachedKib(const std::string&) { return -1; }

MappedFile::MappedFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr) {
      // The view keeps the mapping alive once both handles are closed.
      if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        data_ = static_cast<const unsigned char*>(view);
        size_ = static_cast<size_t>(size.QuadPart);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}

}  // namespace tabrin::bench
