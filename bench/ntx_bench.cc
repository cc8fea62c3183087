// NTX index: seek and skip on a 1,000,000-entry index, and building one.
// Figures only; nothing is asserted.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/ntx_build.h"
#include "data/ntx_index.h"

namespace {

using tabrin::data::BuildNtx;
using tabrin::data::BuildOptions;
using tabrin::data::NtxIndex;
using tabrin::data::Status;

// Bytes in one key. NameKey() fills at most 23 of them, so a longer surname or more random letters
// must still fit this width.
constexpr int kKey = 32;
constexpr uint32_t kEntries = 1'000'000;

// Name-like keys: a common surname, a few random letters, an initial.
void NameKey(uint64_t seed, char* out) {
  // Holds exactly 16 entries, the modulus used to pick one below; change both together.
  static const char* kSurnames[] = {
      "SMITH",   "JOHNSON", "KASPAROV", "KARPOV",  "ANAND", "CARLSEN", "IVANCHUK", "TOPALOV",
      "KRAMNIK", "SHIROV",  "POLGAR",   "GELFAND", "LEKO",  "ADAMS",   "SVIDLER",  "MOROZEVICH"};
  // The added constant keeps seed 0 away from h = 0, a state that next() would never leave.
  uint64_t h = seed * 0x9E3779B97F4A7C15ull + 12345;
  auto next = [&h] {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
  };
  // The blanks pad the key to its full width and also supply the one between the comma and the
  // initial, which nothing writes later.
  std::memset(out, ' ', kKey);
  const char* surname = kSurnames[next() % 16];
  size_t len = std::strlen(surname);
  std::memcpy(out, surname, len);
  // Gives 3 to 10 letters. At the longest, MOROZEVICH (10) plus 10 letters puts the comma at
  // offset 20 and the initial at 22.
  size_t extra = 3 + next() % 8;
  for (size_t i = 0; i < extra; ++i) out[len + i] = char('A' + next() % 26);
  out[len + extra] = ',';
  out[len + extra + 2] = char('A' + next() % 26);
}

// All keys lie end to end in one block, the key of record r at (r - 1) * kKey, made from seed r -
// 1, so each run has the same keys.
struct Keys {
  std::vector<char> bytes;
  Keys() : bytes(size_t(kEntries) * kKey) {
    for (uint32_t i = 0; i < kEntries; ++i) NameKey(i, &bytes[size_t(i) * kKey]);
  }
  // The returned function keeps a pointer to this object, which must outlive it. Record numbers
  // start at 1; 0 would wrap round and read far outside the block.
  tabrin::data::KeySource Source() const {
    return [this](uint32_t recno, char* out) {
      std::memcpy(out, &bytes[size_t(recno - 1) * kKey], kKey);
    };
  }
};

// Filled on the first call, so callers fetch it before their timed loops.
const Keys& TheKeys() {
  static const Keys keys;
  return keys;
}

std::string ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/ntx-bench-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

// The 1M-entry index, built once and removed at exit.
const std::string& BuiltIndex() {
  static const std::string path = [] {
    std::string p = ScratchDir() + "/seek.ntx";
    if (!BuildNtx(tabrin::data::Env::Default(), p, "UPPER(JUG)", kKey, kEntries, TheKeys().Source())
             .ok()) {
      std::fputs("ntx_bench: the index to seek in could not be built\n", stderr);
      std::exit(1);
    }
    // The handler asks ScratchDir() for the name because `path` is destroyed before it runs, while
    // the directory string, finished before this registration, is still alive. The file goes
    // first, since rmdir removes only an empty directory.
    std::atexit([] {
      unlink((ScratchDir() + "/seek.ntx").c_str());
      rmdir(ScratchDir().c_str());
    });
    return p;
  }();
  return path;
}

std::unique_ptr<NtxIndex> OpenIndex() {
  std::unique_ptr<NtxIndex> index;
  // Null when it cannot be opened, which the benchmarks check.
  (void)NtxIndex::Open(tabrin::data::Env::Default(), BuiltIndex(), &index);
  return index;
}

void BM_NtxSeekPrefix(benchmark::State& state) {
  auto index = OpenIndex();
  if (!index) return state.SkipWithError("index not built");
  // The fixed seed gives every run the same prefixes, drawn before the timed loop.
  std::mt19937 rng(1);
  std::vector<std::string> prefixes;
  for (int i = 0; i < 4096; ++i) {
    const char* key = &TheKeys().bytes[size_t(rng() % kEntries) * kKey];
    // Starts of 3 to 10 bytes cut from stored keys, so an entry at or after each one exists.
    prefixes.emplace_back(key, 3 + rng() % 8);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index->SeekFirstAtLeast(prefixes[i++ % prefixes.size()]));
    benchmark::DoNotOptimize(index->recno());
  }
  state.counters["seeks/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NtxSeekPrefix);

void BM_NtxSkipForward(benchmark::State& state) {
  auto index = OpenIndex();
  if (!index) return state.SkipWithError("index not built");
  index->First();
  for (auto _ : state) {
    // The wrap to the first entry is timed as part of its iteration and counts as one skip.
    if (!index->Next()) index->First();
    benchmark::DoNotOptimize(index->recno());
  }
  state.counters["skips/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NtxSkipForward);

void BM_NtxSkipBackward(benchmark::State& state) {
  auto index = OpenIndex();
  if (!index) return state.SkipWithError("index not built");
  index->Last();
  for (auto _ : state) {
    if (!index->Prev()) index->Last();
    benchmark::DoNotOptimize(index->recno());
  }
  state.counters["skips/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NtxSkipBackward);

// From the first key read to the renamed file; argument: memory budget in
// MiB (64 is the default and sorts 1M keys in memory; 8 goes through runs).
void BM_NtxBuild1M(benchmark::State& state) {
  const Keys& keys = TheKeys();
  const std::string path = ScratchDir() + "/build.ntx";
  BuildOptions options;
  // MiB to bytes: 8 becomes 8,388,608, less than the 32,000,000 bytes of keys, while 64 becomes
  // 67,108,864.
  options.memory_budget = size_t(state.range(0)) << 20;
  for (auto _ : state) {
    if (BuildNtx(tabrin::data::Env::Default(), path, "UPPER(JUG)", kKey, kEntries, keys.Source(),
                 options) != Status::Code::kOk) {
      state.SkipWithError("build failed");
      break;
    }
    // Removing the file is left out of the time, and the next build starts without an old one.
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
  }
  // Each iteration handles kEntries keys, so five builds count as 5,000,000.
  state.counters["keys/s"] =
      benchmark::Counter(double(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NtxBuild1M)->Arg(64)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
