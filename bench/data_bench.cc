// The table engine's own operations on generated rating lists: opening the
// table (which reads nothing but the header, so its cost must not grow with
// the table), skipping through the name order, and the contains search that
// matches nothing, as F8 makes it (steady state, the first search after
// reusing an index, which checks the index against the table once, and the
// generic walk with a condition for comparison).
//
// Tables of 50,000 and 1,000,000 players (10,000,000 too with
// TABRIN_BENCH_10M=1) are written once per process under /tmp.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "bench/bench_tables.h"
#include "data/work_area.h"

namespace tabrin {
namespace {

// A directory with FIDEEN03.dbf of `players` records (some deleted) and its
// name index, removed with the fixture.
class Fixture {
 public:
  explicit Fixture(int players) : dir_(bench::MakeTempDir("tabrin-data-bench")) {
    bench::WriteRatingList(dir_ + "/FIDEEN03.dbf", players, {.some_deleted = true});
    bench::BuildNameIndex(dir_);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

Fixture& FixtureFor(int players) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[players];
  if (!slot) slot = std::make_unique<Fixture>(players);
  return *slot;
}

// The fixture of state.range(0) players made current while it lives, with a
// work area on it that reports failures on stderr.
struct OnFixture {
  explicit OnFixture(benchmark::State& state)
      : in_dir(FixtureFor(static_cast<int>(state.range(0))).dir()),
        area(failures, data::Env::Default()) {}
  void OpenWithIndex() {
    area.Use("FIDEEN03");
    area.AddIndex("FIDEEN03");
  }

  bench::InDirectory in_dir;
  bench::CountingFailures failures{"data_bench"};
  data::WorkArea area;
};

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(50000)->Arg(1000000);
  if (bench::TenMillionPlayers()) b->Arg(10000000);
  b->Unit(benchmark::kMicrosecond);
}

void BM_OpenTable(benchmark::State& state) {
  OnFixture on(state);
  for (auto _ : state) {
    on.area.Use("FIDEEN03");
    on.area.CloseAll();
  }
}
BENCHMARK(BM_OpenTable)->Apply(Sizes);

void BM_OpenTableAndIndex(benchmark::State& state) {
  OnFixture on(state);
  data::WorkArea& area = on.area;
  for (auto _ : state) {
    area.Use("FIDEEN03");
    area.ClearIndexList();
    area.AddIndex("FIDEEN03");
    benchmark::DoNotOptimize(area.recno());
    area.CloseAll();
  }
}
BENCHMARK(BM_OpenTableAndIndex)->Apply(Sizes);

// One skip forward, amortised over whole passes, in name order (through the
// index) or in record order.
void SkipForward(benchmark::State& state, bool name_order) {
  OnFixture on(state);
  data::WorkArea& area = on.area;
  if (name_order) {
    on.OpenWithIndex();
    area.GoTop();
  } else {
    area.Use("FIDEEN03");
  }
  for (auto _ : state) {
    area.Skip(1);
    if (area.eof()) area.GoTop();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SkipNameOrder(benchmark::State& state) { SkipForward(state, true); }
BENCHMARK(BM_SkipNameOrder)->Arg(1000000)->Unit(benchmark::kNanosecond);

void BM_SkipRecordOrder(benchmark::State& state) { SkipForward(state, false); }
BENCHMARK(BM_SkipRecordOrder)->Arg(1000000)->Unit(benchmark::kNanosecond);

// F8 for a text that no name holds, the index already checked (the index
// was built, or an earlier search checked it).
void BM_LocateContainsNoMatch(benchmark::State& state) {
  OnFixture on(state);
  on.OpenWithIndex();
  data::WorkArea& area = on.area;
  area.LocateContains(1, "ZQXJ");
  for (auto _ : state) benchmark::DoNotOptimize(area.LocateContains(1, "ZQXJ"));
}
BENCHMARK(BM_LocateContainsNoMatch)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The first search after the index was reused: it checks once that the
// index holds exactly the table's keys in order.
void BM_LocateContainsFirstAfterReuse(benchmark::State& state) {
  OnFixture on(state);
  data::WorkArea& area = on.area;
  for (auto _ : state) {
    state.PauseTiming();
    on.OpenWithIndex();
    state.ResumeTiming();
    benchmark::DoNotOptimize(area.LocateContains(1, "ZQXJ"));
    state.PauseTiming();
    area.CloseAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LocateContainsFirstAfterReuse)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// A frequent text: the first match is found at once, continuing sorts the
// matches once.
void BM_LocateContainsManyMatches(benchmark::State& state) {
  OnFixture on(state);
  on.OpenWithIndex();
  data::WorkArea& area = on.area;
  area.LocateContains(1, "ZQXJ");
  for (auto _ : state) {
    area.LocateContains(1, "BA");
    for (int i = 0; i < 10; ++i) area.Continue();
  }
}
BENCHMARK(BM_LocateContainsManyMatches)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same search as a walk of the name order with a condition.
void BM_LocateWalkNoMatch(benchmark::State& state) {
  OnFixture on(state);
  on.OpenWithIndex();
  data::WorkArea& area = on.area;
  const std::string text = "ZQXJ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(area.Locate([&] {
      std::string v(area.FieldBytes(1));
      for (char& c : v) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      return v.find(text) != std::string::npos;
    }));
  }
}
BENCHMARK(BM_LocateWalkNoMatch)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabrin
