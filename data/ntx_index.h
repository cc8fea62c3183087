// Reading an NTX index file: the header and an ordered cursor over entries.
//
// The file layout is described at the top of ntx_format.h. Pages are read on
// demand and checked before use (ntx_index.cc): a page that cannot be used
// (an offset outside the file or not a multiple of 1024, a page that cannot
// be read whole, a count above max item, an item slot outside the page, a
// cycle between pages) ends the walk that met it, with damaged() true,
// rather than crash, hang or pass for the end of the entries. Record numbers
// are returned as stored; the caller passes over those outside 1..record
// count.
//
// The cursor walks the entries in the order they are stored. For an index
// whose header carries the descending flag that order runs from the greatest
// key down, and SeekFirstAtLeast then finds the first entry whose prefix is
// at most the text (the seek's comparison is turned round with the order).
#ifndef TABRIN_DATA_NTX_INDEX_H_
#define TABRIN_DATA_NTX_INDEX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/env.h"

namespace tabrin::data {

struct NtxHeader {
  uint16_t signature = 0;
  uint16_t version = 0;
  uint32_t root = 0;
  uint32_t free_list = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t decimals = 0;
  uint16_t max_item = 0;
  uint16_t half_page = 0;
  std::string key_expression;
  bool unique = false;
  bool descending = false;
  std::string condition;
};

class NtxIndex {
 public:
  // Opens `path` through `env` read-write with an exclusive lock and reads
  // its header. Ok with the index in *out; otherwise *out is empty and the
  // status says why (its file is `path`):
  //   - the seam's answer when the file cannot be opened or locked, or is
  //     not a regular file (CannotOpen below), with the system's code
  //     (ENOENT for a missing file, EISDIR for a directory, EWOULDBLOCK
  //     when another holds the lock; 0 for a file that is not regular);
  //   - kUnusable: fewer than 1024 bytes, a key expression that
  //     ParseKeyExpression refuses, a condition that is not empty or blank,
  //     or header values that do not fit together (key size 0 or above 256,
  //     item size other than key size + 8, max item 0 or too many for a
  //     page);
  //   - kCorrupt: a usable header, but a size that is not a whole number of
  //     pages or a root page that cannot be used.
  // Only the header and the root page are read here; the lock is held
  // until the index is destroyed. The file is never written.
  static Status Open(Env& env, const std::string& path, std::unique_ptr<NtxIndex>* out);
  // Whether an answer of Open means the file could not be opened at all.
  static bool CannotOpen(const Status& status) {
    return !status.ok() && status.code() != Status::Code::kUnusable &&
           status.code() != Status::Code::kCorrupt;
  }
  virtual ~NtxIndex() = default;

  virtual const NtxHeader& header() const = 0;
  int key_length() const { return header().key_size; }

  // ---- Cursor: one position in the ordered entries -------------------------
  // Each returns false (and leaves the cursor invalid) when there is no such
  // entry.
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Next() = 0;  // REQUIRES: valid()
  virtual bool Prev() = 0;  // REQUIRES: valid()
  // Positions at the first entry (in key order, then record number) whose
  // first prefix.size() key bytes compare >= prefix as unsigned bytes.
  // REQUIRES: prefix.size() <= key_length().
  virtual bool SeekFirstAtLeast(std::string_view prefix) = 0;
  virtual bool valid() const = 0;
  // Whether the last cursor operation stopped at a page it could not use
  // (the cursor is then invalid). Each operation starts it afresh.
  virtual bool damaged() const = 0;
  // Drops the pages kept in memory and the cursor, so that the next
  // operation reads the file again (to retry after damage).
  virtual void Forget() = 0;
  // Hands `visit` the record number of the entry under the cursor and of up
  // to count - 1 entries after it in the walk (Next when `forward`, else
  // Prev), each as it is met, then puts the cursor back: the cursor and
  // damaged() are as before. Ends early at the end of the entries or at a
  // page that cannot be used. The pages it reads stay in memory for the walk
  // that follows. Nothing when the cursor is not valid().
  virtual void Peek(bool forward, size_t count, const std::function<void(uint32_t)>& visit) = 0;
  // REQUIRES: valid(). The key stays valid until the cursor moves.
  virtual uint32_t recno() const = 0;
  virtual std::string_view key() const = 0;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_NTX_INDEX_H_
