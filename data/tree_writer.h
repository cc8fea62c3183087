// Writing an index file's B-tree bottom-up from the sorted pairs of a
// build: the header, then the leaves, then each level above, the root
// last, in one pass front to back (ntx_format.h has the layout).
//
// Threads: the pages are formatted on `formatters` threads beside the
// calling one, which only writes them; with none it formats them itself.
// The bytes are the same either way. Memory: 1 MiB of pages under way,
// and the separators of the level being written (about one entry in
// max item + 1, key and record number each).
#ifndef TABRIN_DATA_TREE_WRITER_H_
#define TABRIN_DATA_TREE_WRITER_H_

#include <cstdint>
#include <string_view>

#include "data/env.h"
#include "data/external_sort.h"
#include "data/ntx_build.h"

namespace tabrin::data {

// How many of a build's `threads` format the tree's pages beside the one
// that writes them, when the sort reads its next part beside the tree
// (`sort_beside`: the rest of the threads do that) or when it does not.
unsigned TreeFormattersFor(unsigned threads, bool sort_beside);

// Appends the tree of the `n` pairs that `sorter` gives (Sort returned kOk)
// to `file`: kOk; kNoTempFile when the sorter fails before its end; when a
// write fails, the file's failure as a write error of the build
// (WriteStatusOf, ntx_build.h), said of its final path; kCannotCreate when
// the tree would need page offsets beyond 32 bits. An exception from the sorter
// leaves it with every thread joined. REQUIRES: 1 <= key_length <= 256, and
// key_expression shorter than the header's field.
Status WriteTree(PendingFile& file, std::string_view key_expression, int key_length, uint32_t n,
                 KeySorter& sorter, unsigned formatters);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_TREE_WRITER_H_
