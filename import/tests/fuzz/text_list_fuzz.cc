// libFuzzer target for the text list reader. The first byte of the input
// picks a header put in front of the rest (none, the January 2003 list's,
// the combined list's, a single list's), so that the fuzzer reaches the
// line parser of every family without having to invent a header; the
// second picks the size of each read (1-256 bytes), so that lines cross the
// reads anywhere. The list is read to its end; every value must be trimmed,
// the columns the list does not have stay empty, and every value but the
// last column's fits its column's width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "import/tests/test_sources.h"
#include "import/text_list.h"

namespace {

using tabrin::import::Column;
using tabrin::import::ListReader;
using tabrin::import::Player;

const char* const kHeaders[] = {
    "",
    "\nID_NUMBER NAME                        TITLE COUNTRY JAN03 GAMES BIRTHDAY   FLAG \n",
    "ID Number      Name                                                         Fed Sex Tit  "
    "WTit OTit           FOA SRtng SGm SK RRtng RGm Rk BRtng BGm BK B-day Flag\r\n",
    "ID Number      Name                                                         Fed Sex Tit  "
    "WTit OTit           feb14 Gms K  B-day Flag\n",
};

void Check(bool ok) {
  if (!ok) abort();
}

void CheckPlayer(const Player& p, const tabrin::import::ListInfo& info) {
  for (size_t c = 0; c < tabrin::import::kColumnCount; ++c) {
    const std::string& v = p.values[c];
    if (v.empty()) continue;
    Check(v.front() != ' ' && v.back() != ' ');
    int width = info.widths[c];
    Check(width > 0);
    if (static_cast<Column>(c) != info.columns.back()) {
      Check(v.size() <= static_cast<size_t>(width));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string text = kHeaders[data[0] % 4];
  size_t piece = 1 + data[1];
  text.append(reinterpret_cast<const char*>(data + 2), size - 2);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  std::string error;
  std::unique_ptr<ListReader> reader = tabrin::import::OpenTextList(
      std::make_unique<tabrin::import::StringSource>(text, piece), &error);
  if (!reader) {
    Check(error.rfind("line ", 0) == 0);
    return 0;
  }
  Player p;
  for (size_t results = 0;; ++results) {
    Check(results <= lines);
    ListReader::Result r = reader->Next(&p);
    if (r == ListReader::Result::kEnd) break;
    if (r == ListReader::Result::kFailed) {
      Check(reader->error().rfind("line ", 0) == 0);
      break;
    }
    if (r == ListReader::Result::kDamaged) {
      Check(!reader->damage().what.empty() && reader->damage().line > 0);
      continue;
    }
    CheckPlayer(p, reader->info());
  }
  return 0;
}
