/*
 * Reads the peak from the process's memory counters, which are in bytes and so are divided down to
 * KiB.
 */
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include "bench/peak_memory.h"

namespace tabrin::bench {

long PeakRssKib() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

long RssAnonKib() { return -1; }

}  // namespace tabrin::bench
