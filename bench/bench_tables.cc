/*
 * Supplies benchmarks with temporary directories, generated rating tables and a name index over
 * them. WriteRatingList fills a table with pseudo-random players, and BuildNameIndex later opens
 * the table FIDEEN03 in a given directory and indexes it. Failures raised meanwhile go to
 * CountingFailures, which counts them and gives the default answer, or ends the process when they
 * are unrecoverable.
 */
#include "bench/bench_tables.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "data/work_area.h"
#include "tools/dbf_writer.h"

namespace tabrin::bench {

data::Answer CountingFailures::Raise(const data::FailureReport& report) {
  ++count;
  if (echo_tag_ != nullptr) {
    std::fprintf(stderr, "%s: failure %d/%d\n", echo_tag_, report.generic_code,
                 report.sub_code.value_or(0));
  }
  return data::Answer::kDefault;
}

void CountingFailures::Unrecoverable(unsigned long number, std::string_view text,
                                     std::string_view) {
  // The text is a view that need not end in a zero byte, so its length is passed along with it.
  std::fprintf(stderr, "unrecoverable failure %lu: %.*s\n", number, static_cast<int>(text.size()),
               text.data());
  std::exit(1);
}

bool TenMillionPlayers() {
  const char* ten = std::getenv("TABRIN_BENCH_10M");
  return ten != nullptr && std::string_view(ten) == "1";
}

std::string MakeTempDir(std::string_view prefix) {
  std::string dir_template = "/tmp/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the final
  // path afterwards.
  if (mkdtemp(dir_template.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return dir_template;
}

// The old directory is saved before the change, so the destructor can return to it. The current
// directory belongs to the whole process, so other threads see the change too.
InDirectory::InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

InDirectory::~InDirectory() { std::filesystem::current_path(old_); }

std::string SyllableName(std::mt19937& rng) {
  static const char kConsonants[] = "BCDFGHJKLMNPRSTVZ";
  static const char kVowels[] = "AEIOU";
  auto word = [&](int syllables) {
    std::string w;
    for (int i = 0; i < syllables; ++i) {
      // The -1 leaves out the literal's closing zero byte, which would otherwise be drawn as a
      // letter.
      w.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
      w.push_back(kVowels[rng() % (sizeof kVowels - 1)]);
    }
    return w;
  };
  // Two to five syllables, a comma and a blank, then one to three syllables: at most 10 + 2 + 6 =
  // 18 characters, well within the 33 of JUG.
  std::string name =
      word(2 + static_cast<int>(rng() % 4)) + ", " + word(1 + static_cast<int>(rng() % 3));
  // About one name in eight is in lower case, so an index on UPPER(JUG) orders differently from
  // the raw bytes.
  if (rng() % 8 == 0) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

void WriteRatingList(const std::string& dbf, int players, const RatingListOptions& options) {
  // The fixed seed makes the same player count and options give the same records on each run.
  std::mt19937 rng(2003);
  tools::DbfWriter writer(dbf, {{"JUG", 'C', 33, 0},
                                {"TIT", 'C', 3, 0},
                                {"FED", 'C', 3, 0},
                                {"ELO", 'N', 4, 0},
                                {"PAR", 'N', 3, 0},
                                {"NAC", 'N', 4, 0}});
  for (int i = 0; i < players; ++i) {
    // The draws keep this order (name, ELO, PAR, NAC, deleted): it fixes
    // which table a seed gives.
    tools::DbfRecord record;
    // A braced list is evaluated from left to right, which keeps the draws in the order of the
    // fields. ELO falls in 1800-2799, PAR in 0-99 and NAC in 1930-1999.
    record.values = {SyllableName(rng),
                     i % 11 == 0 ? "GM" : "",
                     "ESP",
                     std::to_string(1800 + rng() % 1000),
                     std::to_string(rng() % 100),
                     std::to_string(1930 + rng() % 70)};
    // Without some_deleted the draw is skipped, not just ignored, so the two settings give
    // different players from the second record on.
    record.deleted = options.some_deleted && rng() % 100 == 0;
    if (options.names != nullptr) *options.names << record.values[0] << '\n';
    writer.Add(record);
  }
  writer.Finish();
}

void BuildNameIndex(const std::string& dir) {
  // Must come before Use and BuildIndex, which name their files without a directory.
  const InDirectory enter(dir);
  CountingFailures failures;
  data::WorkArea area(failures, data::Env::Default());
  area.Use("FIDEEN03");
  area.BuildIndex("FIDEEN03", "UPPER(JUG)");
  area.CloseAll();
}

}  // namespace tabrin::bench
