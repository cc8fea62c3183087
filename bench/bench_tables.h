// What the table benchmarks share: a failure handler that never stops a
// benchmark waiting for an answer, temporary directories, and the generated
// rating list with its name index.
#ifndef TABRIN_BENCH_BENCH_TABLES_H_
#define TABRIN_BENCH_BENCH_TABLES_H_

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "data/failure.h"

namespace tabrin::bench {

// Answers every failure report with its default and counts them, so that a
// benchmark that meets a failure says so instead of hanging. With an
// `echo_tag`, each report is also printed to stderr under that tag. An
// unrecoverable failure prints its number and text and ends the process.
class CountingFailures : public data::FailureHandler {
 public:
  explicit CountingFailures(const char* echo_tag = nullptr) : echo_tag_(echo_tag) {}
  data::Answer Raise(const data::FailureReport& report) override;
  [[noreturn]] void Unrecoverable(unsigned long number, std::string_view text,
                                  std::string_view routine) override;

  int count = 0;

 private:
  const char* echo_tag_;
};

// True when TABRIN_BENCH_10M=1 asks for the 10,000,000-player tables too.
bool TenMillionPlayers();

// Makes a new directory /tmp/<prefix>-XXXXXX and returns its path; ends the
// process when none can be made.
std::string MakeTempDir(std::string_view prefix);

// Makes `dir` the current directory while it lives, then restores the one
// before.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// A player's name of consonant-vowel syllables, "SURNAME, GIVEN"; one name
// in eight is in lower case, as real lists have some. No name holds "ZQXJ".
std::string SyllableName(std::mt19937& rng);

struct RatingListOptions {
  bool some_deleted = false;      // about one record in a hundred deleted
  std::ostream* names = nullptr;  // receives each name as stored, one a line
};

// Writes a rating list of `players` to `dbf` (JUG C33, TIT C3, FED C3,
// ELO N4, PAR N3, NAC N4), from a fixed seed: the same `players` and
// options give the same table every time.
void WriteRatingList(const std::string& dbf, int players, const RatingListOptions& options = {});

// Builds FIDEEN03.ntx on UPPER(JUG) for <dir>/FIDEEN03.dbf.
void BuildNameIndex(const std::string& dir);

}  // namespace tabrin::bench

#endif  // TABRIN_BENCH_BENCH_TABLES_H_
