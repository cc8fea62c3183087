/*
 * Takes the peak from getrusage, which Linux gives in KiB already, and the current anonymous share
 * by scanning the process's status file line by line.
 */
#include <sys/resource.h>

#include <cstdio>

#include "bench/peak_memory.h"

namespace tabrin::bench {

long PeakRssKib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long RssAnonKib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "RssAnon: %ld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

}  // namespace tabrin::bench
