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
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "data/failure.h"
#include "data/work_area.h"
#include "tools/dbf_writer.h"

namespace tabrin {
namespace {

class QuietFailures : public data::FailureHandler {
 public:
  data::Answer Raise(const data::FailureReport& r) override {
    std::fprintf(stderr, "data_bench: failure %d/%d\n", r.generic_code, r.sub_code.value_or(0));
    return data::Answer::kDefault;
  }
  [[noreturn]] void Unrecoverable(unsigned long number, std::string_view, std::string_view) override {
    std::fprintf(stderr, "data_bench: unrecoverable %lu\n", number);
    std::exit(1);
  }
};

std::string Name(std::mt19937& rng) {
  static const char kConsonants[] = "BCDFGHJKLMNPRSTVZ";
  static const char kVowels[] = "AEIOU";
  auto word = [&](int syllables) {
    std::string w;
    for (int i = 0; i < syllables; ++i) {
      w.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
      w.push_back(kVowels[rng() % (sizeof kVowels - 1)]);
    }
    return w;
  };
  std::string name = word(2 + static_cast<int>(rng() % 4)) + ", " + word(1 + static_cast<int>(rng() % 3));
  if (rng() % 8 == 0) {
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
  }
  return name;
}

// A directory with FIDEEN03.dbf of `players` records and its name index.
class Fixture {
 public:
  explicit Fixture(int players) {
    char tmpl[] = "/tmp/tabrin-data-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::mt19937 rng(2003);
    tools::DbfWriter writer(dir_ + "/FIDEEN03.dbf",
                            {{"JUG", 'C', 33, 0}, {"TIT", 'C', 3, 0}, {"FED", 'C', 3, 0},
                             {"ELO", 'N', 4, 0}, {"PAR", 'N', 3, 0}, {"NAC", 'N', 4, 0}});
    for (int i = 0; i < players; ++i) {
      writer.Add({{Name(rng), i % 11 == 0 ? "GM" : "", "ESP", std::to_string(1800 + rng() % 1000),
                   std::to_string(rng() % 100), std::to_string(1930 + rng() % 70)},
                  rng() % 100 == 0});
    }
    writer.Finish();
    Enter enter(*this);
    QuietFailures failures;
    data::WorkArea area(failures);
    area.Use("FIDEEN03");
    area.BuildIndex("FIDEEN03", "UPPER(JUG)");
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Makes the fixture's directory current while it lives.
  class Enter {
   public:
    explicit Enter(const Fixture& f) : old_(std::filesystem::current_path()) {
      std::filesystem::current_path(f.dir_);
    }
    ~Enter() { std::filesystem::current_path(old_); }

   private:
    std::filesystem::path old_;
  };

 private:
  std::string dir_;
};

Fixture& FixtureFor(int players) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[players];
  if (!slot) slot = std::make_unique<Fixture>(players);
  return *slot;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(50000)->Arg(1000000);
  const char* big = std::getenv("TABRIN_BENCH_10M");
  if (big != nullptr && std::string(big) == "1") b->Arg(10000000);
  b->Unit(benchmark::kMicrosecond);
}

void BM_OpenTable(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  for (auto _ : state) {
    area.Use("FIDEEN03");
    area.CloseAll();
  }
}
BENCHMARK(BM_OpenTable)->Apply(Sizes);

void BM_OpenTableAndIndex(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  for (auto _ : state) {
    area.Use("FIDEEN03");
    area.ClearIndexList();
    area.AddIndex("FIDEEN03");
    benchmark::DoNotOptimize(area.recno());
    area.CloseAll();
  }
}
BENCHMARK(BM_OpenTableAndIndex)->Apply(Sizes);

// One skip forward in name order, amortised over a whole pass.
void BM_SkipNameOrder(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  area.Use("FIDEEN03");
  area.AddIndex("FIDEEN03");
  area.GoTop();
  for (auto _ : state) {
    area.Skip(1);
    if (area.eof()) area.GoTop();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipNameOrder)->Arg(1000000)->Unit(benchmark::kNanosecond);

void BM_SkipRecordOrder(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  area.Use("FIDEEN03");
  for (auto _ : state) {
    area.Skip(1);
    if (area.eof()) area.GoTop();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipRecordOrder)->Arg(1000000)->Unit(benchmark::kNanosecond);

// F8 for a text that no name holds, the index already checked (the index
// was built, or an earlier search checked it).
void BM_LocateContainsNoMatch(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  area.Use("FIDEEN03");
  area.AddIndex("FIDEEN03");
  area.LocateContains(1, "ZQXJ");
  for (auto _ : state) benchmark::DoNotOptimize(area.LocateContains(1, "ZQXJ"));
}
BENCHMARK(BM_LocateContainsNoMatch)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The first search after the index was reused: it checks once that the
// index holds exactly the table's keys in order.
void BM_LocateContainsFirstAfterReuse(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  for (auto _ : state) {
    state.PauseTiming();
    area.Use("FIDEEN03");
    area.AddIndex("FIDEEN03");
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
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  area.Use("FIDEEN03");
  area.AddIndex("FIDEEN03");
  area.LocateContains(1, "ZQXJ");
  for (auto _ : state) {
    area.LocateContains(1, "BA");
    for (int i = 0; i < 10; ++i) area.Continue();
  }
}
BENCHMARK(BM_LocateContainsManyMatches)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same search as a walk of the name order with a condition.
void BM_LocateWalkNoMatch(benchmark::State& state) {
  Fixture::Enter enter(FixtureFor(static_cast<int>(state.range(0))));
  QuietFailures failures;
  data::WorkArea area(failures);
  area.Use("FIDEEN03");
  area.AddIndex("FIDEEN03");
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
