// The free physical memory, for the error log.
#ifndef TABRIN_APP_SYSTEM_MEMORY_H_
#define TABRIN_APP_SYSTEM_MEMORY_H_

namespace tabrin::app {

// Free physical memory in kilobytes: the pages the system reports as
// available, or /proc/meminfo's MemAvailable where that fails; 0 when
// neither can be read.
unsigned long long FreePhysicalMemoryKb();

}  // namespace tabrin::app

#endif  // TABRIN_APP_SYSTEM_MEMORY_H_
