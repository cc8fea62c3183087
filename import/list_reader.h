// A reader of one rating list: yields its players one at a time, in the
// list's own order, holding no more of the list than it needs for the next.
#ifndef TABRIN_IMPORT_LIST_READER_H_
#define TABRIN_IMPORT_LIST_READER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "import/byte_source.h"
#include "import/player.h"

namespace tabrin::import {

class SplitLines;

class ListReader {
 public:
  enum class Result {
    kPlayer,   // *out holds the next player
    kDamaged,  // a line (or element) that is no player: damage() says which and why
    kEnd,      // no more players
    kFailed,   // the input is not (or no longer) a list: error() says why
  };
  struct Damage {
    uint64_t line = 0;
    std::string what;  // e.g. "the ID is not a number"
  };

  virtual ~ListReader() = default;
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  virtual const ListInfo& info() const = 0;
  // Clears *out and reads the next player into it.
  virtual Result Next(Player* out) = 0;
  virtual const Damage& damage() const = 0;
  // After kFailed: one line, starting with the line number where one is
  // known ("line 7: ..."), without the file name.
  virtual const std::string& error() const = 0;
  virtual const Conversions& conversions() const = 0;
  // The source being read, for the progress line.
  virtual const ByteSource& source() const = 0;
  // Where each player is made from one line, its lines and the making of
  // them apart (split_lines.h), so that several threads make players;
  // null for a reader that can only be read through Next().
  virtual SplitLines* split_lines() { return nullptr; }

 protected:
  ListReader() = default;
};

// Opens `path` and recognises what it holds from its content (never from
// its name): a zip archive of one member (whose content is recognised in
// turn), an XML list, or one of the text layouts. Null with *error set (one
// line, without the file name) when it is none of them.
std::unique_ptr<ListReader> OpenList(const std::string& path, std::string* error);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_LIST_READER_H_
