// tabrin_bench_driver: times the table engine's whole operations on a real
// table, for bench/run.sh, which sets them beside the tools a user would
// otherwise reach for. Each subcommand works on <dir>/FIDEEN03.dbf and prints
// "key=value" pairs on one line (seconds, peak resident memory in KiB).
//
//   build <dir>             remove FIDEEN03.ntx, open the table, build the index
//                           (peak RSS, and the peak of anonymous memory alone)
//   open <dir>              open the table and its existing index, go to top
//   locate <dir> <text> [n] open with index, LocateContains on JUG: the first
//                           search, n - 1 later ones (3 by default), the
//                           continues after a found one, and the place of
//                           the found name in the name order
//   first-screen <dir> [cold]  start with the index and read a screen, then
//                           an F7; with "cold" the table and the index are
//                           dropped from the page cache first
//   start <dir> <tabrin> [cold] [runs]  the whole program: <tabrin> run in
//                           a 25x80 pseudo-terminal in <dir>, timed from
//                           the fork to its first screen drawn (every run,
//                           the best and the median; 5 runs by default); with
//                           "cold" the table and the index are dropped from
//                           the page cache before each run
//   floor-scan <dir> <text> [16|32]  a plain vector scan of the names for
//                           the text, in 16-byte or 32-byte lanes: its
//                           first pass, and five more
//   floor-walk <dir> <text> the names read from a mapping in name order up to
//                           the first that contains the text: the first
//                           walk on a new mapping, and five more on it
//   floor-sort <dir>        std::sort of all (key, record) pairs in memory
//   far-match <dir> <text> <depth>  rewrites the table (the bench's own copy)
//                           so that the first name in name order that
//                           contains the text lies <depth> entries down
//   seek <dir> [n]          n seeks of name starts taken from the table
//   skip <dir>              skip forward through the whole index, and back
//   dump-keys <dir> <out>   every record's "UPPER(JUG)|recno", one per line
//   dump-names <dir> <out>  every record's JUG, trailing blanks cut, one per line
//   dump-csv <dir> <out>    "recno,JUG" lines for an SQLite import
//   nothing                 ends at once (the start of the process alone)
//
// A figure taken several times in one run is printed as a comma-separated
// list, every time, for run.sh's medians. The dump commands read the .dbf
// directly (all records, deleted ones too, as the index holds them) and do
// not use the engine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/upper_ascii.h"
#include "bench/file_pages.h"
#include "bench/floor_scan.h"
#include "bench/name_order.h"
#include "bench/peak_memory.h"
#include "bench/program_start.h"
#include "data/failure.h"
#include "data/work_area.h"

namespace {

using tabrin::bench::CachedKib;
using tabrin::bench::DropFromPageCache;
using tabrin::bench::kNameWidth;
using tabrin::bench::Lanes;
using tabrin::bench::MappedFile;
using tabrin::bench::Names;
using tabrin::bench::PeakRssKib;
using tabrin::bench::RssAnonKib;

constexpr char kBase[] = "FIDEEN03";
constexpr char kKey[] = "UPPER(JUG)";

class PrintingFailures : public tabrin::data::FailureHandler {
 public:
  tabrin::data::Answer Raise(const tabrin::data::FailureReport& r) override {
    std::fprintf(stderr, "failure: %s %d/%d %s %s (os %d)\n", r.subsystem.value_or("???").c_str(),
                 r.generic_code, r.sub_code.value_or(-1), r.description.value_or("").c_str(),
                 r.file_name.c_str(), r.os_code);
    std::exit(3);
  }
  [[noreturn]] void Unrecoverable(unsigned long number, std::string_view text,
                                  std::string_view) override {
    std::fprintf(stderr, "unrecoverable %lu: %.*s\n", number, static_cast<int>(text.size()),
                 text.data());
    std::exit(3);
  }
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "0.1,0.2,...": every figure of a list, scaled.
std::string List(const std::vector<double>& values, double scale, const char* format) {
  std::string out;
  char buf[64];
  for (const double v : values) {
    std::snprintf(buf, sizeof buf, format, v * scale);
    if (!out.empty()) out.push_back(',');
    out += buf;
  }
  return out;
}

// Samples RssAnonKib every few milliseconds while it lives; peak() is the
// highest seen.
class AnonPeakSampler {
 public:
  AnonPeakSampler()
      : thread_([this] {
          while (!stop_.load()) {
            peak_.store(std::max(peak_.load(), RssAnonKib()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~AnonPeakSampler() { Stop(); }
  long Stop() {
    if (thread_.joinable()) {
      stop_.store(true);
      thread_.join();
      peak_.store(std::max(peak_.load(), RssAnonKib()));
    }
    return peak_.load();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> peak_{-1};
  std::thread thread_;
};

void EnterDir(const char* dir) {
  // Started in the table's directory, as tabrin is.
  if (std::string_view(dir) == ".") return;
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", dir, ec.message().c_str());
    std::exit(2);
  }
}

void OpenWithIndex(tabrin::data::WorkArea& wa) {
  if (!wa.Use(kBase) || !wa.AddIndex(kBase)) {
    std::fprintf(stderr, "cannot open %s with its index\n", kBase);
    std::exit(3);
  }
}

int Build(const char* dir) {
  EnterDir(dir);
  std::remove("FIDEEN03.ntx");
  PrintingFailures failures;
  tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
  const double t0 = Now();
  if (!wa.Use(kBase)) return 3;
  const double t1 = Now();
  AnonPeakSampler sampler;
  if (!wa.BuildIndex(kBase, kKey)) return 3;
  const double t2 = Now();
  const long anon = sampler.Stop();
  std::printf("use_seconds=%.4f build_seconds=%.4f peak_rss_kib=%ld peak_anon_kib=%ld records=%u\n",
              t1 - t0, t2 - t1, PeakRssKib(), anon, wa.record_count());
  return 0;
}

int Open(const char* dir) {
  EnterDir(dir);
  PrintingFailures failures;
  const long rss_before = PeakRssKib();
  tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
  const double t0 = Now();
  OpenWithIndex(wa);
  wa.GoTop();
  const double t1 = Now();
  std::printf("open_seconds=%.6f peak_rss_kib=%ld rss_before_kib=%ld first_recno=%u\n", t1 - t0,
              PeakRssKib(), rss_before, wa.recno());
  return 0;
}

// The first locate in the process (the table just opened, as the first F8
// after a start finds it), `searches` - 1 more, and the continues that
// follow a found locate (each "N" at the question). Then, untimed, the
// place of the found name in the index's order (1 for the first name), up
// to a million down.
int Locate(const char* dir, const char* text, int searches) {
  EnterDir(dir);
  PrintingFailures failures;
  tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
  OpenWithIndex(wa);
  const int field = wa.FieldPos("JUG");
  std::vector<double> times;
  bool found = false;
  uint32_t recno = 0;
  for (int i = 0; i < searches; ++i) {
    const double t0 = Now();
    found = wa.LocateContains(field, text);
    times.push_back(Now() - t0);
    recno = wa.recno();
  }
  std::vector<double> continues;
  for (int i = 0; i < 200 && found; ++i) {
    const double t0 = Now();
    found = wa.Continue();
    continues.push_back(Now() - t0);
  }
  const bool matched = recno != wa.record_count() + 1;
  long entry = 0;
  if (matched) {
    wa.GoTop();
    for (entry = 1; !wa.eof() && wa.recno() != recno && entry < 1000000; ++entry) wa.Skip(1);
  }
  const std::vector<double> again(times.begin() + 1, times.end());
  std::printf(
      "locate_seconds=%.9f again_seconds=%s continue_us=%s continues=%zu found=%d recno=%u "
      "first_match_entry=%ld peak_rss_kib=%ld\n",
      times.front(), again.empty() ? "-" : List(again, 1, "%.9f").c_str(),
      continues.empty() ? "-" : List(continues, 1e6, "%.3f").c_str(), continues.size(),
      matched ? 1 : 0, recno, entry, PeakRssKib());
  return 0;
}

// Name starts to seek (1-8 letters of names spread over the list), picked
// beforehand with the index itself (not timed).
std::vector<std::string> SampleStarts(tabrin::data::WorkArea& wa, int field, size_t n) {
  std::vector<std::string> starts;
  uint64_t state = 12345;
  for (size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t len = 1 + static_cast<uint32_t>((state >> 33) % 8);
    wa.Seek(std::string(1, static_cast<char>('A' + (state >> 40) % 26)));
    for (uint32_t s = 0; s < (state >> 20) % 50 && !wa.eof(); ++s) wa.Skip(1);
    if (wa.eof()) wa.GoTop();
    std::string name(wa.FieldBytes(field));
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    starts.push_back(name.substr(0, len));
  }
  return starts;
}

int Seek(const char* dir, int n) {
  EnterDir(dir);
  PrintingFailures failures;
  tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
  OpenWithIndex(wa);
  const int field = wa.FieldPos("JUG");
  const std::vector<std::string> starts = SampleStarts(wa, field, static_cast<size_t>(n));
  int found = 0;
  const double t0 = Now();
  for (const std::string& s : starts) found += wa.Seek(s) ? 1 : 0;
  const double t1 = Now();
  // A miss walks to the end-of-file position: time those too.
  const double t2 = Now();
  for (const std::string& s : starts) wa.Seek(s + "\x7F");
  const double t3 = Now();
  std::printf("seeks=%d found=%d seek_us=%.3f miss_us=%.3f\n", n, found, (t1 - t0) * 1e6 / n,
              (t3 - t2) * 1e6 / n);
  return 0;
}

int SkipAll(const char* dir) {
  EnterDir(dir);
  PrintingFailures failures;
  tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
  OpenWithIndex(wa);
  uint64_t forward = 0;
  const double t0 = Now();
  wa.GoTop();
  while (!wa.eof()) {
    wa.Skip(1);
    ++forward;
  }
  const double t1 = Now();
  uint64_t back = 0;
  wa.GoBottom();
  while (!wa.bof() && back < 1000000) {
    wa.Skip(-1);
    ++back;
  }
  const double t2 = Now();
  std::printf(
      "skips=%llu skip_ns=%.1f skip_total_seconds=%.4f back_skips=%llu back_skip_ns=%.1f "
      "peak_rss_kib=%ld\n",
      static_cast<unsigned long long>(forward), (t1 - t0) * 1e9 / (forward ? forward : 1), t1 - t0,
      static_cast<unsigned long long>(back), (t2 - t1) * 1e9 / (back ? back : 1), PeakRssKib());
  return 0;
}

// Reads <dir>/FIDEEN03.dbf record by record and hands each JUG value (its
// first field, as the generator writes it) to `emit`.
template <typename Emit>
int ForEachName(const char* dir, Emit emit) {
  const std::string path = std::string(dir) + "/FIDEEN03.dbf";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return 2;
  }
  unsigned char h[32];
  if (std::fread(h, 1, 32, f) != 32) return 2;
  const uint32_t count = h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
  const uint32_t header_len = h[8] | h[9] << 8;
  const uint32_t record_len = h[10] | h[11] << 8;
  unsigned char d[32];
  if (std::fread(d, 1, 32, f) != 32 || std::strncmp(reinterpret_cast<char*>(d), "JUG", 4) != 0) {
    std::fprintf(stderr, "JUG is not the first field\n");
    return 2;
  }
  const uint32_t width = d[16];
  std::fseek(f, header_len, SEEK_SET);
  std::vector<char> buf(static_cast<size_t>(record_len) * 4096);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t want = std::min<uint32_t>(4096, count - done);
    const size_t got = std::fread(buf.data(), record_len, want, f);
    if (got == 0) break;
    for (size_t r = 0; r < got; ++r) {
      emit(done + r + 1, std::string_view(buf.data() + r * record_len + 1, width));
    }
    done += static_cast<uint32_t>(got);
  }
  std::fclose(f);
  return 0;
}

int DumpKeys(const char* dir, const char* out_path) {
  std::FILE* out = std::fopen(out_path, "wb");
  if (out == nullptr) return 2;
  std::string key;
  const int rc = ForEachName(dir, [&](uint32_t recno, std::string_view name) {
    key.assign(name);
    tabrin::UpperAsciiInPlace(key);
    key += '|' + std::to_string(recno) + '\n';
    std::fwrite(key.data(), 1, key.size(), out);
  });
  return std::fclose(out) == 0 ? rc : 2;
}

int DumpNames(const char* dir, const char* out_path) {
  std::FILE* out = std::fopen(out_path, "wb");
  if (out == nullptr) return 2;
  std::string line;
  const int rc = ForEachName(dir, [&](uint32_t, std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    line.assign(name);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
  });
  return std::fclose(out) == 0 ? rc : 2;
}

int DumpCsv(const char* dir, const char* out_path) {
  std::FILE* out = std::fopen(out_path, "wb");
  if (out == nullptr) return 2;
  std::string line;
  const int rc = ForEachName(dir, [&](uint32_t recno, std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    line = std::to_string(recno);
    line += ",\"";
    for (char c : name) {
      if (c == '"') line.push_back('"');
      line.push_back(c);
    }
    line += "\"\n";
    std::fwrite(line.data(), 1, line.size(), out);
  });
  return std::fclose(out) == 0 ? rc : 2;
}

// ---- First screen, cold or warm ----------------------------------------------

// Reads every field of `rows` rows from the current record on, as the
// browse draws a screen.
void ReadScreen(tabrin::data::WorkArea& wa, int rows) {
  volatile size_t sink = 0;
  for (int r = 0; r < rows && !wa.eof(); ++r, wa.Skip(1)) {
    for (int f = 1; f <= wa.field_count(); ++f) sink = sink + wa.FieldBytes(f).size();
  }
  wa.Skip(-rows);
}

// The start with an existing index (open the table and the index, go to the
// top, read the 18 rows of the first screen), then an F7 ("M": seek, read a
// screen): the time of each, and how much of the table and of the index the
// page cache holds after each. With "cold", both files are dropped from the
// cache first, so those amounts are what the start read from the disk.
int FirstScreen(const char* dir, bool cold) {
  EnterDir(dir);
  constexpr int kRows = 18;
  const std::string table = std::string(kBase) + ".dbf";
  const std::string index = std::string(kBase) + ".ntx";
  if (cold && (!DropFromPageCache(table) || !DropFromPageCache(index))) {
    std::fprintf(stderr, "cannot drop the files from the cache\n");
    return 2;
  }
  const long table_before = CachedKib(table);
  const long index_before = CachedKib(index);
  PrintingFailures failures;
  tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
  const double t0 = Now();
  OpenWithIndex(wa);
  ReadScreen(wa, kRows);
  const double t1 = Now();
  const long table_start = CachedKib(table);
  const long index_start = CachedKib(index);
  const double t2 = Now();
  wa.Seek("M");
  ReadScreen(wa, kRows);
  const double t3 = Now();
  std::printf(
      "first_screen_ms=%.3f table_kib=%ld index_kib=%ld f7_ms=%.3f f7_table_kib=%ld "
      "f7_index_kib=%ld cached_before_kib=%ld\n",
      (t1 - t0) * 1e3, table_start - table_before, index_start - index_before, (t3 - t2) * 1e3,
      CachedKib(table) - table_start, CachedKib(index) - index_start, table_before + index_before);
  return 0;
}

// ---- The whole program's start ---------------------------------------------

// Recognises the first screen of the browse in the program's output: the
// names of the top rows in order, then the first of them once more (the
// bar over the current row, drawn last). Only the printable ASCII bytes
// outside escape sequences are compared, blanks left out: the terminal
// backend skips cells that already show a blank, and writes the other
// bytes of a name (code page 437) as UTF-8.
class FirstScreenSign {
 public:
  explicit FirstScreenSign(const std::vector<std::string>& names) {
    for (const std::string& name : names) signs_.push_back(Printable(name));
    if (!signs_.empty()) signs_.push_back(signs_.front());
  }
  // Takes the next piece of output; true once the whole screen has come.
  bool Take(std::string_view bytes) {
    for (const char c : bytes) Filter(static_cast<unsigned char>(c));
    while (next_ < signs_.size()) {
      const size_t at = seen_.find(signs_[next_], from_);
      if (at == std::string::npos) break;
      from_ = at + signs_[next_].size();
      ++next_;
    }
    return next_ == signs_.size();
  }

 private:
  static bool Shown(unsigned char c) { return c > ' ' && c < 0x7F; }
  static std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (Shown(static_cast<unsigned char>(c))) out.push_back(c);
    }
    return out;
  }
  // ESC [ ... final byte (CSI), ESC ( x and ESC ) x (charsets), ESC x.
  void Filter(unsigned char c) {
    switch (state_) {
      case State::kText:
        if (c == 0x1B) {
          state_ = State::kEscape;
        } else if (Shown(c)) {
          seen_.push_back(static_cast<char>(c));
        }
        return;
      case State::kEscape:
        state_ = c == '[' ? State::kCsi : (c == '(' || c == ')') ? State::kCharset : State::kText;
        return;
      case State::kCsi:
        if (c >= 0x40 && c <= 0x7E) state_ = State::kText;
        return;
      case State::kCharset:
        state_ = State::kText;
        return;
    }
  }

  enum class State { kText, kEscape, kCsi, kCharset } state_ = State::kText;
  std::vector<std::string> signs_;
  size_t next_ = 0;
  std::string seen_;
  size_t from_ = 0;
};

// The whole start, as a user has it: the real program (the Release build)
// run in its table's folder in a 25x80 pseudo-terminal, from the fork until
// the first screen has been drawn completely; then Esc ends it (its lone-Esc
// wait outside the time). The names it must show are read beforehand, with
// the engine, before the cold runs drop the files from the cache (the
// program itself stays cached).
int Start(const char* dir, const char* binary, bool cold, int runs) {
  constexpr int kRows = 18;
  std::error_code ec;
  tabrin::bench::ProgramStart start;
  start.binary = std::filesystem::absolute(binary, ec).string();
  start.dir = std::filesystem::absolute(dir, ec).string();
  EnterDir(dir);
  std::vector<std::string> names;
  {
    PrintingFailures failures;
    tabrin::data::WorkArea wa(failures, tabrin::data::Env::Default());
    OpenWithIndex(wa);
    const int field = wa.FieldPos("JUG");
    for (int r = 0; r < kRows && !wa.eof(); ++r, wa.Skip(1)) {
      names.emplace_back(wa.FieldBytes(field));
    }
  }
  const std::string table = std::string(kBase) + ".dbf";
  const std::string index = std::string(kBase) + ".ntx";
  std::vector<double> times;
  size_t screen_bytes = 0;  // what the program wrote up to its first screen
  for (int i = 0; i < runs; ++i) {
    if (cold && (!DropFromPageCache(table) || !DropFromPageCache(index))) {
      std::fprintf(stderr, "cannot drop the files from the cache\n");
      return 2;
    }
    FirstScreenSign sign(names);
    std::string error;
    screen_bytes = 0;
    const std::optional<double> ms = tabrin::bench::TimeProgramStart(
        start,
        [&](std::string_view bytes) {
          screen_bytes += bytes.size();
          return sign.Take(bytes);
        },
        &error);
    if (!ms) {
      std::fprintf(stderr, "%s: %s\n", binary, error.c_str());
      return 3;
    }
    times.push_back(*ms);
  }
  const std::string every = List(times, 1, "%.3f");
  std::sort(times.begin(), times.end());
  std::printf("start_runs_ms=%s start_ms=%.3f start_median_ms=%.3f runs=%zu screen_bytes=%zu\n",
              every.c_str(), times.front(), times[times.size() / 2], times.size(), screen_bytes);
  return 0;
}

// ---- Floors: what the plainest program of our own takes for the same job ----

// The names of <dir>/FIDEEN03.dbf through a read-only mapping of the whole
// file (JUG C(32) first, as the generator writes it).
struct MappedNames {
  MappedFile file;
  uint32_t header_len = 0, record_len = 0;
  Names names;

  explicit MappedNames(const char* dir) : file(std::string(dir) + "/FIDEEN03.dbf") {
    const unsigned char* map = file.data();
    if (map == nullptr || file.size() < 32 + 32) {
      std::fprintf(stderr, "%s/FIDEEN03.dbf: cannot be mapped\n", dir);
      std::exit(2);
    }
    const uint32_t count =
        map[4] | map[5] << 8 | map[6] << 16 | static_cast<uint32_t>(map[7]) << 24;
    header_len = map[8] | map[9] << 8;
    record_len = map[10] | map[11] << 8;
    if (map[32 + 16] != kNameWidth || file.size() < header_len + uint64_t{count} * record_len) {
      std::fprintf(stderr, "the floors expect JUG C(32) first and a whole table\n");
      std::exit(2);
    }
    names = Names{map + header_len + 1, record_len, count};
  }
};

// A vector scan of every name for `text` (upper case) in 16-byte or 32-byte
// lanes: its first pass (which maps the table in) and five more, which are
// the least any scan of the names can take. "lanes=none" and no figures
// where the processor has no 32-byte lanes.
int FloorScan(const char* dir, const char* text, Lanes lanes) {
  const char* lanes_name = lanes == Lanes::k32 ? "32" : "16";
  if (!tabrin::bench::HasLanes(lanes)) {
    std::printf("lanes=none\n");
    return 0;
  }
  const MappedNames t(dir);
  std::vector<double> times;
  uint32_t hits = 0;
  for (int i = 0; i < 6; ++i) {
    const double t0 = Now();
    hits = tabrin::bench::CountContaining(t.names, text, lanes);
    times.push_back(Now() - t0);
  }
  const std::vector<double> later(times.begin() + 1, times.end());
  std::printf("lanes=%s floor_scan_seconds=%s first_pass_seconds=%.6f hits=%u\n", lanes_name,
              List(later, 1, "%.6f").c_str(), times.front(), hits);
  return 0;
}

// The names read in name order from a mapping of the table up to the first
// that contains `text`: the walk an F8 with a common text makes to its
// first question, with each record where the mapping has it. The order is
// worked out beforehand (untimed) from a mapping of its own, unmapped
// before the walks, so that the first walk meets a new mapping whose pages
// it enters as it reads them, as the first F8 of a session does
// (walk_first_seconds); five more follow on the same mapping, warm
// (walk_seconds).
int FloorWalk(const char* dir, const char* text) {
  std::vector<uint32_t> order;
  {
    const MappedNames sorted(dir);
    order = tabrin::bench::NameOrder(sorted.names);
  }
  const MappedNames t(dir);
  std::vector<double> times;
  size_t entry = 0;
  for (int i = 0; i < 6; ++i) {
    const double t0 = Now();
    entry = 0;
    while (entry < order.size() && !tabrin::bench::ContainsUpper(t.names.name(order[entry]), text))
      ++entry;
    times.push_back(Now() - t0);
  }
  const std::vector<double> later(times.begin() + 1, times.end());
  std::printf("walk_first_seconds=%.9f walk_seconds=%s walk_entries=%zu\n", times.front(),
              List(later, 1, "%.9f").c_str(), entry + 1);
  return 0;
}

// An in-memory sort of every (UPPER(JUG), record number) pair with
// std::sort on one core, keys read from the mapping: no budget, no file
// written. The least a comparison sort of the keys takes, and its memory.
int FloorSort(const char* dir) {
  const MappedNames t(dir);
  const double t0 = Now();
  const std::vector<uint32_t> order = tabrin::bench::NameOrder(t.names);
  const double t1 = Now();
  std::printf("floor_sort_seconds=%.4f peak_rss_kib=%ld first_recno=%u\n", t1 - t0, PeakRssKib(),
              order.empty() ? 0 : order[0]);
  return 0;
}

// Rewrites the names of the bench's copy of the table so that the first
// name in name order that contains `text` lies `depth` entries down (see
// PushFirstMatchDown); the index must be built again afterwards.
int FarMatch(const char* dir, const char* text, size_t depth) {
  std::vector<unsigned char> packed;
  uint32_t header_len = 0, record_len = 0;
  {
    const MappedNames t(dir);
    header_len = t.header_len;
    record_len = t.record_len;
    packed.resize(uint64_t{t.names.count} * kNameWidth);
    for (uint32_t r = 1; r <= t.names.count; ++r) {
      std::memcpy(packed.data() + uint64_t{r - 1} * kNameWidth, t.names.name(r), kNameWidth);
    }
  }
  const std::vector<uint32_t> changed = tabrin::bench::PushFirstMatchDown(packed, text, depth);
  const std::string path = std::string(dir) + "/FIDEEN03.dbf";
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) {
    std::perror(path.c_str());
    return 2;
  }
  bool ok = true;
  for (const uint32_t r : changed) {
    const long at = static_cast<long>(header_len + uint64_t{r - 1} * record_len + 1);
    ok = ok && std::fseek(f, at, SEEK_SET) == 0 &&
         std::fwrite(packed.data() + uint64_t{r - 1} * kNameWidth, 1, kNameWidth, f) == kNameWidth;
  }
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return 2;
  }
  const Names names{packed.data(), kNameWidth, static_cast<uint32_t>(packed.size() / kNameWidth)};
  const size_t first = tabrin::bench::FirstMatch(names, tabrin::bench::NameOrder(names), text);
  std::printf("changed_names=%zu first_match_entry=%zu\n", changed.size(), first + 1);
  return 0;
}

int Usage() {
  std::fputs(
      "usage: tabrin_bench_driver build|open|skip <dir>\n"
      "       tabrin_bench_driver locate <dir> <text> [searches]\n"
      "       tabrin_bench_driver floor-scan <dir> <text> [16|32]\n"
      "       tabrin_bench_driver floor-walk <dir> <text>\n"
      "       tabrin_bench_driver floor-sort <dir>\n"
      "       tabrin_bench_driver far-match <dir> <text> <depth>\n"
      "       tabrin_bench_driver first-screen <dir> [cold]\n"
      "       tabrin_bench_driver start <dir> <tabrin> [cold] [runs]\n"
      "       tabrin_bench_driver seek <dir> [n]\n"
      "       tabrin_bench_driver dump-keys|dump-names|dump-csv <dir> <out>\n"
      "       tabrin_bench_driver nothing\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // How long after the bench launched it this process reached its main
  // (under Wine, Wine's start).
  if (const char* launched = std::getenv("TABRIN_BENCH_LAUNCHED_US")) {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::printf("main_entered_seconds=%.6f\n", now - std::strtod(launched, nullptr) / 1e6);
  }
  if (argc == 2 && std::string_view(argv[1]) == "nothing") return 0;
  if (argc < 3) return Usage();
  const std::string_view cmd(argv[1]);
  const char* dir = argv[2];
  if (cmd == "build") return Build(dir);
  if (cmd == "open") return Open(dir);
  if (cmd == "skip") return SkipAll(dir);
  if (cmd == "floor-sort") return FloorSort(dir);
  if (cmd == "first-screen")
    return FirstScreen(dir, argc > 3 && std::string_view(argv[3]) == "cold");
  if (cmd == "seek") return Seek(dir, argc > 3 ? std::atoi(argv[3]) : 10000);
  if (argc < 4) return Usage();
  if (cmd == "start") {
    bool cold = false;
    int runs = 5;
    for (int i = 4; i < argc; ++i) {
      if (std::string_view(argv[i]) == "cold") {
        cold = true;
      } else if (std::atoi(argv[i]) > 0) {
        runs = std::atoi(argv[i]);
      }
    }
    return Start(dir, argv[3], cold, runs);
  }
  const std::string_view text(argv[3]);
  if ((cmd == "locate" || cmd == "floor-scan" || cmd == "floor-walk" || cmd == "far-match") &&
      (text.empty() || text.size() > kNameWidth)) {
    return Usage();
  }
  if (cmd == "locate") return Locate(dir, argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 4);
  if (cmd == "floor-scan") {
    const std::string_view lanes = argc > 4 ? argv[4] : "16";
    if (lanes != "16" && lanes != "32") return Usage();
    return FloorScan(dir, argv[3], lanes == "32" ? Lanes::k32 : Lanes::k16);
  }
  if (cmd == "floor-walk") return FloorWalk(dir, argv[3]);
  if (cmd == "far-match" && argc > 4)
    return FarMatch(dir, argv[3], std::strtoul(argv[4], nullptr, 10));
  if (cmd == "dump-keys") return DumpKeys(dir, argv[3]);
  if (cmd == "dump-names") return DumpNames(dir, argv[3]);
  if (cmd == "dump-csv") return DumpCsv(dir, argv[3]);
  return Usage();
}
