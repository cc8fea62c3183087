/*
 * Asks sysconf for the available pages and falls back on searching /proc/meminfo line by line.
 */
#include "app/system_memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tabrin::app {
namespace {

unsigned long long FromMeminfo() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  char line[256];
  // Stays 0 when the line is missing or holds no number.
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "MemAvailable:", 13) == 0) {
      std::sscanf(line + 13, "%llu", &kb);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

}  // namespace

unsigned long long FreePhysicalMemoryKb() {
#ifdef _SC_AVPHYS_PAGES
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which the unsigned cast would turn into a huge number.
  if (pages > 0 && page_size > 0) {
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size) /
           1024;
  }
#endif
  return FromMeminfo();
}

}  // namespace tabrin::app
