// The benchmark driver's memory figures, from the system it runs on:
// peak_memory_posix.cc (getrusage, /proc) or peak_memory_win32.cc
// (GetProcessMemoryInfo).
#ifndef TABRIN_BENCH_PEAK_MEMORY_H_
#define TABRIN_BENCH_PEAK_MEMORY_H_

namespace tabrin::bench {

// The process's peak resident set (on Windows: peak working set) in KiB.
long PeakRssKib();

// The resident anonymous memory now (heap, stacks; not the pages of mapped
// files, which the peak resident set counts too) in KiB; -1 where the
// system does not tell it apart (Windows).
long RssAnonKib();

}  // namespace tabrin::bench

#endif  // TABRIN_BENCH_PEAK_MEMORY_H_
