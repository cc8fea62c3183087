// tabrin-sample: writes a deterministic FIDE-like rating table.
//
//   tabrin-sample <path> <count> [--seed N] [--dump N]
//
// <count> players (0 or more) go to the dBase III table <path>; the same
// seed always gives the same bytes. --dump N prints the first N records as
// written, one per line: the record number, "*" for a deleted record or a
// blank, then each field's value, all separated by "|" (values as raw code
// page 437 bytes, without padding) — for cross-checks against other readers.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/dbf_writer.h"
#include "tools/sample_players.h"

namespace {

constexpr char kUsage[] = "usage: tabrin-sample <path> <count> [--seed N] [--dump N]\n";

constexpr char kHelp[] =
    "\n"
    "Writes a sample rating list for tabrin: a dBase III table of <count> players\n"
    "(0 or more) at <path>, replacing it. Names in \"Surname, Given\" form from 45\n"
    "federations, some with accented letters (code page 437), duplicates and about\n"
    "1 % deleted records; the fields JUG, TIT, FED, ELO, PAR, NAC, SEX, ACT, FEC,\n"
    "COD and CLUB. The same seed always gives the same bytes.\n"
    "\n"
    "  --seed N     the list's seed (default 1)\n"
    "  --dump N     also print the first N records as written, one per line: the\n"
    "               record number, \"*\" for a deleted record or a blank, then each\n"
    "               field's value, all separated by \"|\"\n"
    "  -h, --help   show this text and end\n"
    "\n"
    "For example, in a new directory: tabrin-sample FIDEEN03.dbf 50000 && tabrin\n";

bool ParseCount(const char* text, uint64_t* out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

int Usage(const char* why) {
  std::fprintf(stderr, "tabrin-sample: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  uint64_t count = 0;
  bool have_count = false;
  uint64_t seed = 1;
  uint64_t dump = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--seed" || arg == "--dump") {
      uint64_t* target = arg == "--seed" ? &seed : &dump;
      if (i + 1 >= argc || !ParseCount(argv[i + 1], target)) {
        return Usage("expected a number after --seed or --dump");
      }
      ++i;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (path == nullptr) {
      path = argv[i];
    } else if (!have_count) {
      if (!ParseCount(argv[i], &count)) return Usage("the count must be a whole number");
      have_count = true;
    } else {
      return Usage("too many arguments");
    }
  }
  if (path == nullptr || !have_count) return Usage("expected a path and a count");
  // The header's record count is 32 bits.
  if (count > 0xFFFFFFFFull) return Usage("the count must be below 2^32");

  tabrin::tools::DbfWriter writer(path, tabrin::tools::SampleFields());
  if (!writer.ok()) {
    std::fprintf(stderr, "tabrin-sample: cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  tabrin::tools::DbfRecord record;
  std::string line;
  for (uint64_t i = 0; i < count; ++i) {
    tabrin::tools::MakeSamplePlayer(seed, i, &record);
    writer.Add(record);
    if (i < dump) {
      line = std::to_string(i + 1);
      line += record.deleted ? "|*" : "| ";
      for (const std::string& v : record.values) {
        line += '|';
        line += v;
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
  }
  if (!writer.Finish()) {
    std::fprintf(stderr, "tabrin-sample: writing %s failed: %s\n", path, std::strerror(errno));
    return 1;
  }
  return 0;
}
