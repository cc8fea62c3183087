// F8 through the real browse and its key handler. With no match:
// the time from the Enter that ends the text field to the moment the browse
// has redrawn its rows and waits for the next key. That span is the whole
// locate (every record read in name order, every name upper-cased and
// searched) plus the handler's refresh.
//
// The table has N generated players (1,000,000 by default; 10,000,000 too
// when TABRIN_BENCH_10M=1), written with its name index once per process in
// a temporary directory. With TABRIN_SEARCH_BENCH_DIR set, the table is
// written there instead and kept, together with names.txt (one name per
// line, as stored), so that bench/search_compare.sh can time grep and
// sqlite3 over the very same names.
//
// Names are built from consonant-vowel syllables, so the text searched for,
// "ZQXJ", occurs in none of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_tables.h"
#include "browse/browse.h"
#include "browse/fdbker.h"
#include "browse/program_values.h"
#include "data/work_area.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_terminal.h"

namespace tabrin {
namespace {

constexpr char kNoMatch[] = "zqxj";

// A table of `players` and its index in `dir`.
class BenchTable {
 public:
  BenchTable(const std::string& dir, int players, bool keep) : dir_(dir), keep_(keep) {
    std::filesystem::create_directories(dir_);
    const std::string dbf = dir_ + "/FIDEEN03.dbf";
    const std::string names_path = dir_ + "/names.txt";
    const bool have = std::filesystem::exists(dbf) && std::filesystem::exists(names_path);
    if (!have) Write(dbf, names_path, players);
  }
  ~BenchTable() {
    if (!keep_) std::filesystem::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }

 private:
  static void Write(const std::string& dbf, const std::string& names_path, int players) {
    std::ofstream names(names_path);
    bench::WriteRatingList(dbf, players, {.names = &names});
  }

  std::string dir_;
  bool keep_;
};

BenchTable& TableFor(int players) {
  static std::map<int, std::unique_ptr<BenchTable>> tables;
  auto& slot = tables[players];
  if (!slot) {
    std::string dir;
    bool keep = false;
    if (const char* kept = std::getenv("TABRIN_SEARCH_BENCH_DIR")) {
      dir = std::string(kept) + "/" + std::to_string(players);
      keep = true;
    } else {
      dir = bench::MakeTempDir("tabrin-search-bench");
    }
    slot = std::make_unique<BenchTable>(dir, players, keep);
  }
  return *slot;
}

// Opens the table in the current directory in name order, as the program
// does: the index is reused when it exists and built otherwise.
void UseIndexed(data::WorkArea& area) {
  area.Use("FIDEEN03");
  if (area.FileExists("FIDEEN03.ntx")) {
    area.ClearIndexList();
    area.AddIndex("FIDEEN03");
  } else {
    area.BuildIndex("FIDEEN03", "UPPER(JUG)");
  }
}

// One F8 through the browse on a fresh screen, from the first player: types
// `text` and Enter, then `then` (an answer to the first question, or
// nothing), then Esc to end the browse.
struct TextSearchRun {
  double seconds = 0;       // from the Enter that ends the text to the next key read
  bool script_ran = false;  // every key was read, and nothing more was asked for
};

TextSearchRun TimeTextSearch(data::WorkArea& area, const browse::ProgramValues& values,
                             std::string_view text, std::string_view then) {
  using Clock = std::chrono::steady_clock;
  screen::MemoryTerminal terminal(25, 80);
  screen::Console console(terminal);
  browse::EntryValues entries;
  browse::Session session{console, area, values, entries};
  console.SetColor(values.COL1W);
  area.GoTop();

  Clock::time_point enter, next;
  terminal.PushKey(screen::key::kF8);
  terminal.PushText(text);
  terminal.PushCheckpoint([&] { enter = Clock::now(); });
  terminal.PushKey(screen::key::kEnter);
  terminal.PushCheckpoint([&] { next = Clock::now(); });
  if (!then.empty()) terminal.PushText(then);
  terminal.PushKey(screen::key::kEsc);
  browse::Browse(console, area, 3, 1, 22, 78, "",
                 [&](int mode, int column) { return browse::FDBKER(session, mode, column); });
  return {std::chrono::duration<double>(next - enter).count(),
          terminal.pending() == 0 && !terminal.exhausted()};
}

void BM_TextSearchNoMatch(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  BenchTable& table = TableFor(players);
  const bench::InDirectory in_table(table.dir());

  bench::CountingFailures failures;
  data::WorkArea area(failures, data::Env::Default());
  UseIndexed(area);
  const browse::ProgramValues values = browse::StandardProgramValues();
  for (auto _ : state) {
    const TextSearchRun run = TimeTextSearch(area, values, kNoMatch, "");
    state.SetIterationTime(run.seconds);
    // Nothing matched, so the browse stepped back from end-of-file to the
    // last player.
    const uint32_t shown = area.recno();
    area.GoBottom();
    if (shown != area.recno() || !run.script_ran) {
      state.SkipWithError("the key script did not run to its end");
      break;
    }
  }
  state.counters["players"] = players;
  state.counters["failures"] = failures.count;
  area.CloseAll();
}

// F8 with a common text ("ez": about one name in twenty holds EZ): the time
// from the Enter that ends the text field to the first question drawn and
// waiting for its answer, which the answer S then ends.
void BM_TextSearchCommonFirstQuestion(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  BenchTable& table = TableFor(players);
  const bench::InDirectory in_table(table.dir());

  bench::CountingFailures failures;
  data::WorkArea area(failures, data::Env::Default());
  UseIndexed(area);
  const browse::ProgramValues values = browse::StandardProgramValues();
  for (auto _ : state) {
    const TextSearchRun run = TimeTextSearch(area, values, "ez", "s");
    state.SetIterationTime(run.seconds);
    if (!run.script_ran || area.eof()) {
      state.SkipWithError("the key script did not run to its end");
      break;
    }
  }
  state.counters["players"] = players;
  state.counters["failures"] = failures.count;
  area.CloseAll();
}

void Register() {
  auto* b = benchmark::RegisterBenchmark("BM_TextSearchNoMatch", BM_TextSearchNoMatch);
  b->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  if (bench::TenMillionPlayers()) b->Arg(10'000'000);
  auto* c = benchmark::RegisterBenchmark("BM_TextSearchCommonFirstQuestion",
                                         BM_TextSearchCommonFirstQuestion);
  c->Arg(50'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
  if (bench::TenMillionPlayers()) c->Arg(10'000'000);
}

const bool kRegistered = (Register(), true);

}  // namespace
}  // namespace tabrin
