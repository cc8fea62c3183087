/*
 * Tells TableReplacement::Commit to keep old_table_ held until both commits are done.
 */
#include "import/release_before_commit.h"

namespace tabrin::import {

bool ReleaseBeforeCommit() { return false; }

}  // namespace tabrin::import
