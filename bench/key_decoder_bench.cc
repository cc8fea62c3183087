// Key decoding throughput: typed text, navigation and function keys, UTF-8
// characters and mouse reports, fed in the pieces read(2) returns.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "screen/key_decoder.h"

namespace {

using tabrin::screen::KeyDecoder;

// About 64 KiB of mixed input.
std::string MixedInput() {
  const std::string_view pieces[] = {
      "kasparov", "\x1b[A",   "\x1b[B", "\x1b[6~", "\x1b[1;5D",     "\x1bOP",  "\x1b[18~",
      "\xc3\xb1", "\xc2\xbf", "\r",     "\x7f",    "\x1b[<0;10;5M", "\x1b[[A", "\x1b[7^",
  };
  std::string s;
  for (size_t i = 0; s.size() < 64 * 1024; ++i) s += pieces[i % std::size(pieces)];
  return s;
}

void BM_DecodeMixedStream(benchmark::State& state) {
  const std::string input = MixedInput();
  const size_t chunk = static_cast<size_t>(state.range(0));
  int64_t events = 0;
  for (auto _ : state) {
    KeyDecoder d;
    for (size_t i = 0; i < input.size(); i += chunk) {
      d.Feed(std::string_view(input).substr(i, chunk));
      while (auto e = d.Next()) ++events;
    }
    d.Timeout();
    while (auto e = d.Next()) ++events;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.size()));
  state.counters["events/s"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMixedStream)->Arg(1)->Arg(64)->Arg(4096);

// One key per read, as a person types: the common case of the program.
void BM_DecodeOneKeyPerRead(benchmark::State& state) {
  KeyDecoder d;
  const std::string_view keys[] = {"\x1b[B", "a", "\x1b[18~", "\xc3\xb1"};
  size_t i = 0;
  for (auto _ : state) {
    d.Feed(keys[i++ % std::size(keys)]);
    benchmark::DoNotOptimize(d.Next());
  }
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOneKeyPerRead);

}  // namespace
