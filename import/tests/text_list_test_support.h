// Helpers of the text reader's tests: open a list held in a string or a
// file, read it whole, and find the fixtures and FIDE's real lists.
#ifndef TABRIN_IMPORT_TESTS_TEXT_LIST_TEST_SUPPORT_H_
#define TABRIN_IMPORT_TESTS_TEXT_LIST_TEST_SUPPORT_H_

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "import/list_reader.h"
#include "import/tests/fixtures.h"
#include "import/tests/test_sources.h"
#include "import/text_list.h"

namespace tabrin::import {

// What reading a list to its end gave.
struct ReadList {
  std::unique_ptr<ListReader> reader;  // null when the list was refused
  std::string error;                   // the refusal, or the failure after kFailed
  std::vector<Player> players;
  std::vector<ListReader::Damage> damaged;
  bool failed = false;
};

inline ReadList ReadAll(std::unique_ptr<ByteSource> source, bool keep_players = true) {
  ReadList out;
  out.reader = OpenTextList(std::move(source), &out.error);
  if (!out.reader) return out;
  Player p;
  for (;;) {
    ListReader::Result r = out.reader->Next(&p);
    if (r == ListReader::Result::kEnd) break;
    if (r == ListReader::Result::kFailed) {
      out.failed = true;
      out.error = out.reader->error();
      break;
    }
    if (r == ListReader::Result::kDamaged) {
      out.damaged.push_back(out.reader->damage());
    } else if (keep_players) {
      out.players.push_back(p);
    } else {
      out.players.emplace_back().line = p.line;
    }
  }
  return out;
}

inline ReadList ReadText(std::string text, size_t piece = SIZE_MAX) {
  return ReadAll(std::make_unique<StringSource>(std::move(text), piece));
}

// The first player with `id`, or null.
inline const Player* FindId(const ReadList& list, const std::string& id) {
  for (const Player& p : list.players) {
    if (p[Column::kId] == id) return &p;
  }
  return nullptr;
}

// A player's values, "|"-separated in the order of Column, for comparisons
// whose failures show every value.
inline std::string Values(const Player& p) {
  std::string s;
  for (const std::string& v : p.values) s += v + "|";
  return s;
}

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_TEXT_LIST_TEST_SUPPORT_H_
