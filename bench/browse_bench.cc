// The browse's cost per key on a large list: the time from a key's arrival
// to the moment the browse waits again (redraw, state report, highlight),
// and the bytes that reach the terminal for it, encoded as the real
// terminal backend encodes them (ANSI, UTF-8).
//
// Keys are fed by a Terminal whose Poll is the benchmark loop: each time the
// browse waits for a key, the previous one is done and the next is given.
// Nothing is typed ahead, so every key settles fully, as for a person.
//
// Cases: one-row moves inside the window (Down/Up in turn), Down on the
// last row (a scroll each time), PgDn (a full page each time) and a column
// pan (Ctrl+End/Ctrl+Home in turn, a full relayout each time). The table
// has 1,000,000 players, 10,000,000 too when TABRIN_BENCH_10M=1; it is
// generated once per process in a temporary directory with its name index.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "browse/browse.h"
#include "browse/fdbker.h"
#include "browse/program_values.h"
#include "data/work_area.h"
#include "screen/ansi_encoder.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/terminal.h"
#include "tools/dbf_writer.h"

namespace tabrin {
namespace {

namespace key = screen::key;

std::string RandomName(std::mt19937& rng) {
  static const char kConsonants[] = "BCDFGHJKLMNPRSTVZ";
  static const char kVowels[] = "AEIOU";
  std::string name;
  const int syllables = 2 + static_cast<int>(rng() % 5);
  for (int i = 0; i < syllables; ++i) {
    name.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
    name.push_back(kVowels[rng() % (sizeof kVowels - 1)]);
    if (i == 1) name += ", ";
  }
  return name;
}

// JUG C30, FED C3, ELO N4, BORN D8, SEX C1, CLUB C40: the first five fit
// the window, CLUB needs a pan.
std::string TableDir(int players) {
  static std::map<int, std::string> dirs;
  auto it = dirs.find(players);
  if (it != dirs.end()) return it->second;
  const std::string dir = bench::MakeTempDir("tabrin-browse-bench");
  {
    tools::DbfWriter writer(dir + "/FIDEEN03.dbf", {{"JUG", 'C', 30, 0},
                                                    {"FED", 'C', 3, 0},
                                                    {"ELO", 'N', 4, 0},
                                                    {"BORN", 'D', 8, 0},
                                                    {"SEX", 'C', 1, 0},
                                                    {"CLUB", 'C', 40, 0}});
    std::mt19937 rng(20030101);
    for (int i = 0; i < players; ++i) {
      writer.Add({{RandomName(rng), "ESP", std::to_string(1800 + rng() % 1000), "19700101",
                   (rng() % 2) ? "M" : "F", "CLUB " + std::to_string(i)},
                  false});
    }
    writer.Finish();
  }
  bench::BuildNameIndex(dir);
  static const bool cleanup_registered = [] {
    std::atexit([] {
      for (const auto& [n, d] : dirs) std::filesystem::remove_all(d);
    });
    return true;
  }();
  (void)cleanup_registered;
  dirs[players] = dir;
  return dir;
}

// The keyboard and the screen of the benchmark: keys come from the
// benchmark loop, output is encoded and counted.
class KeyFeed : public screen::Terminal {
 public:
  KeyFeed(benchmark::State& state, std::vector<int> setup, std::vector<int> cycle)
      : state_(state),
        setup_(std::move(setup)),
        cycle_(std::move(cycle)),
        encoder_(25, 80, screen::OutputCharset::kUtf8) {}

  int rows() const override { return 25; }
  int cols() const override { return 80; }
  void Present(const screen::CellGrid& grid, const screen::Rect& changed,
               const screen::CursorState& cursor) override {
    out_.clear();
    encoder_.Update(grid, changed, cursor, &out_);
    if (measuring_) {
      bytes_ += out_.size();
      ++transfers_;
    }
  }
  std::optional<screen::InputEvent> Poll(int timeout_ms) override {
    if (timeout_ms >= 0) return std::nullopt;  // nothing typed ahead
    // The browse waits: the key before has been handled completely.
    if (next_setup_ < setup_.size()) return Key(setup_[next_setup_++]);
    measuring_ = true;
    if (state_.KeepRunning()) return Key(cycle_[next_++ % cycle_.size()]);
    measuring_ = false;
    return Key(key::kEsc);
  }
  void SetMouseReporting(bool) override {}
  void Restore() override {}

  double bytes() const { return static_cast<double>(bytes_); }
  double transfers() const { return static_cast<double>(transfers_); }

 private:
  static screen::InputEvent Key(int code) {
    screen::InputEvent e;
    e.code = code;
    return e;
  }

  benchmark::State& state_;
  std::vector<int> setup_;
  std::vector<int> cycle_;
  size_t next_setup_ = 0;
  size_t next_ = 0;
  bool measuring_ = false;
  screen::AnsiEncoder encoder_;
  std::string out_;
  size_t bytes_ = 0;
  size_t transfers_ = 0;
};

void RunKeys(benchmark::State& state, std::vector<int> setup, std::vector<int> cycle) {
  const int players = static_cast<int>(state.range(0));
  const std::string dir = TableDir(players);
  const bench::InDirectory in_table(dir);
  bench::CountingFailures failures;
  data::WorkArea area(failures, data::Env::Default());
  area.Use("FIDEEN03");
  area.AddIndex("FIDEEN03");
  KeyFeed feed(state, std::move(setup), std::move(cycle));
  screen::Console console(feed);
  console.SetColor("BG/B");
  browse::ProgramValues values = browse::StandardProgramValues();
  browse::EntryValues entries;
  browse::Session session{console, area, values, entries};
  browse::Browse(console, area, 3, 1, 22, 78, "", [&session](int mode, int column) {
    return browse::FDBKER(session, mode, column);
  });
  console.Stop();
  area.CloseAll();
  const double keys = static_cast<double>(state.iterations());
  state.counters["bytes_per_key"] = keys > 0 ? feed.bytes() / keys : 0;
  state.counters["transfers_per_key"] = keys > 0 ? feed.transfers() / keys : 0;
  state.counters["failures"] = failures.count;
}

void PlayerCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1000000);
  if (bench::TenMillionPlayers()) b->Arg(10000000);
  b->Unit(benchmark::kMicrosecond);
}

void BM_BrowseDownInsideWindow(benchmark::State& state) {
  RunKeys(state, {}, {key::kDown, key::kUp});
}
BENCHMARK(BM_BrowseDownInsideWindow)->Apply(PlayerCounts)->Iterations(20000);

void BM_BrowseDownScroll(benchmark::State& state) {
  RunKeys(state, std::vector<int>(17, key::kDown), {key::kDown});
}
BENCHMARK(BM_BrowseDownScroll)->Apply(PlayerCounts)->Iterations(20000);

void BM_BrowsePgDn(benchmark::State& state) { RunKeys(state, {}, {key::kPgDn}); }
BENCHMARK(BM_BrowsePgDn)->Apply(PlayerCounts)->Iterations(20000);

void BM_BrowseColumnPan(benchmark::State& state) {
  RunKeys(state, {}, {key::kCtrlEnd, key::kCtrlHome});
}
BENCHMARK(BM_BrowseColumnPan)->Apply(PlayerCounts)->Iterations(20000);

}  // namespace
}  // namespace tabrin
