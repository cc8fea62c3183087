/*
 * Tells TableReplacement::Commit to drop old_table_ just before the new table's commit.
 */
#include "import/release_before_commit.h"

namespace tabrin::import {

bool ReleaseBeforeCommit() { return true; }

}  // namespace tabrin::import
