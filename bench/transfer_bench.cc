// Screen transfers through AnsiEncoder: the bytes and the time of one full
// 25x80 screen from nothing, and of a one-row change, in UTF-8 and in ASCII with line drawing.
#include <benchmark/benchmark.h>

#include <string>

#include "screen/ansi_encoder.h"
#include "screen/terminal.h"

namespace {

using tabrin::screen::AnsiEncoder;
using tabrin::screen::Cell;
using tabrin::screen::CellGrid;
using tabrin::screen::CursorState;
using tabrin::screen::OutputCharset;
using tabrin::screen::Rect;

constexpr int kRows = 25;
constexpr int kCols = 80;

// A screen like the browse's: a title row, a double frame, rows of player
// data in cyan on blue, one highlighted cell and the key hints.
CellGrid BrowseLikeScreen(int highlight_row) {
  CellGrid g(kRows, kCols, Cell{' ', 0x13});
  for (int c = 0; c < kCols; ++c) g.at(0, c) = Cell{' ', 0x30};
  for (int c = 0; c < kCols; ++c) {
    g.at(2, c) = Cell{0xCD, 0x13};
    g.at(23, c) = Cell{0xCD, 0x13};
  }
  for (int r = 2; r <= 23; ++r) {
    g.at(r, 0) = Cell{0xBA, 0x13};
    g.at(r, kCols - 1) = Cell{0xBA, 0x13};
  }
  g.at(2, 0) = Cell{0xC9, 0x13};
  g.at(2, kCols - 1) = Cell{0xBB, 0x13};
  g.at(23, 0) = Cell{0xC8, 0x13};
  g.at(23, kCols - 1) = Cell{0xBC, 0x13};
  const std::string row = "KASPAROV, GARRY          RUS  GM  2838  1963  \xa4\xa8";
  for (int r = 4; r < 23; ++r) {
    for (int c = 0; c < static_cast<int>(row.size()) && c + 2 < kCols - 1; ++c) {
      g.at(r, c + 2) = Cell{static_cast<uint8_t>(row[c] + (r % 3 == 0 && c < 8 ? 1 : 0)),
                            static_cast<uint8_t>(r == highlight_row && c < 25 ? 0x70 : 0x13)};
    }
  }
  for (int c = 0; c < kCols; ++c) g.at(24, c) = Cell{static_cast<uint8_t>('A' + c % 26), 0x17};
  return g;
}

OutputCharset Charset(const benchmark::State& state) {
  return state.range(0) == 0 ? OutputCharset::kUtf8 : OutputCharset::kAscii;
}

void BM_FullScreenTransfer(benchmark::State& state) {
  const CellGrid grid = BrowseLikeScreen(5);
  size_t bytes = 0;
  for (auto _ : state) {
    AnsiEncoder enc(kRows, kCols, Charset(state));
    std::string out;
    enc.Update(grid, Rect{0, 0, kRows - 1, kCols - 1}, CursorState{0, 0, 0, false}, &out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/transfer"] = static_cast<double>(bytes);
  state.SetLabel(state.range(0) == 0 ? "utf8" : "ascii");
}
BENCHMARK(BM_FullScreenTransfer)->Arg(0)->Arg(1);

void BM_OneRowChange(benchmark::State& state) {
  const CellGrid a = BrowseLikeScreen(5);
  // The same screen with other data on row 10, as after a one-row scroll
  // step or a redrawn record.
  CellGrid b = a;
  const std::string other = "ANAND, VISWANATHAN       IND  GM  2753  1969";
  for (int c = 0; c < static_cast<int>(other.size()); ++c) {
    b.at(10, c + 2).ch = static_cast<uint8_t>(other[c]);
  }
  AnsiEncoder enc(kRows, kCols, Charset(state));
  std::string out;
  enc.Update(a, Rect{0, 0, kRows - 1, kCols - 1}, CursorState{0, 0, 0, false}, &out);
  size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    out.clear();
    enc.Update(flip ? a : b, Rect{10, 0, 10, kCols - 1}, CursorState{10, 2, 1, true}, &out);
    flip = !flip;
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/transfer"] = static_cast<double>(bytes);
  state.SetLabel(state.range(0) == 0 ? "utf8" : "ascii");
}
BENCHMARK(BM_OneRowChange)->Arg(0)->Arg(1);

}  // namespace
