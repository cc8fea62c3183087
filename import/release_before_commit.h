// Whether the old table's exclusive hold must be let go before the new
// table can take its name: a platform question (the files chosen in
// import/CMakeLists.txt).
//
// POSIX renames over a file that is open and locked, so the hold lasts
// until both new files have their names and no tabrin can open the old table
// in between. Windows cannot replace a file that a handle holds open without
// sharing: the hold is let go just before the commit, and a tabrin that
// takes the old table in that moment makes the commit fail (the old table
// stays, with the index that tabrin builds of it).
#ifndef TABRIN_IMPORT_RELEASE_BEFORE_COMMIT_H_
#define TABRIN_IMPORT_RELEASE_BEFORE_COMMIT_H_

namespace tabrin::import {

bool ReleaseBeforeCommit();

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_RELEASE_BEFORE_COMMIT_H_
