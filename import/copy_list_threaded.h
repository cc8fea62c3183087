// CopyList on several threads, for the same table and result as on one.
//
// The list goes through in blocks of up to kBlockItems players, a fixed
// number of them in flight (kBlocksPerThread for each thread), so that
// memory stays bounded whatever the list's size:
//   - one thread reads: for a reader with split_lines() (the text lists)
//     it only cuts the lines into blocks; for any other it reads the
//     players themselves (an XML parser runs on one thread);
//   - the others make each block's records: its lines parsed into players
//     (where the reader only cut them), the players through the table
//     layout into the bytes the writer stores. The reading and the
//     writing thread make records too where they would otherwise wait, so
//     that two threads share the making as more do;
//   - the calling thread writes the blocks in the order they were read,
//     with the damaged lines, the 1 % rule, the count of players and the
//     progress taken block by block in that order: every count and every
//     first line number as one thread takes them.
// A failure of the list ends the copy at its block, as it ends it on one
// thread at its line. Only where a write fails and the list fails in the
// same block may the write's failure be the one reported.
#ifndef TABRIN_IMPORT_COPY_LIST_THREADED_H_
#define TABRIN_IMPORT_COPY_LIST_THREADED_H_

#include <cstddef>

#include "import/copy_list.h"

namespace tabrin::import {

inline constexpr size_t kBlockItems = 1024;
inline constexpr size_t kBlocksPerThread = 2;

// CopyList with `threads` (at least 2) threads, up to the list's end or
// its first failure: the checks of the whole list (no players, the 1 %
// rule) are CopyList's.
CopyResult CopyListOnThreads(ListReader& reader, TableLayout& layout, tools::DbfWriter& writer,
                             const ProgressCallback& progress, unsigned threads);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_COPY_LIST_THREADED_H_
