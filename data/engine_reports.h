// The failure reports that the table engine raises, one builder per kind,
// and the retry loop that hands them to the handler.
//
// Every report is an error (severity 2) without arguments; `routine` names
// the engine operation that was running, shown with line 0.
#ifndef TABRIN_DATA_ENGINE_REPORTS_H_
#define TABRIN_DATA_ENGINE_REPORTS_H_

#include <string>
#include <string_view>

#include "data/failure.h"
#include "data/status.h"

namespace tabrin::data {

// The table file (sub-code 1001) or the memo file (1001, os code 0) cannot
// be opened. Retry and default offered.
FailureReport TableOpenError(std::string_view routine, std::string file_name, int os_code);
// A damaged file (1012), for `why`: the table's header, descriptors or a
// field type refused, or an index whose pages cannot be read or used. Retry
// and default offered.
FailureReport CorruptionReport(std::string_view routine, std::string file_name, Corruption why);
// A record that lies beyond the end of the table file (1010). Neither retry
// nor default offered.
FailureReport RecordReadError(std::string_view routine);
// The index file cannot be opened (1003). Retry and default offered.
FailureReport IndexOpenError(std::string_view routine, std::string file_name);
// The index key would have length 0 (1026). Neither retry nor default.
FailureReport KeyWidthError(std::string_view routine);
// An index or seek step called while no table is open (DBCMD 2001). The
// step's name is both the operation and the routine. Neither retry nor
// default.
FailureReport WorkareaNotInUse(std::string_view step);
// Seek without an index in use (1020). Default offered, retry not.
FailureReport WorkareaNotIndexed(std::string_view routine);

// The words of the unrecoverable failure (9000) that ends an index build
// answered with `status`: no memory for the key buffer, a scratch file of
// the sort, or the index file that could not be written whole, with the
// reason. "" for the answers that are no such failure (kOk; an index that
// cannot be made at all, which the build gives up without a word; the
// failures raised as reports).
std::string IndexBuildFailureText(const Status& status);

// Runs `attempt` until it succeeds or the handler's answer is not retry;
// `report` is raised after each failed attempt with `tries` counting the
// retries so far. True when an attempt succeeded.
template <typename Attempt, typename MakeReport>
bool RetryWhileAsked(FailureHandler& failures, Attempt attempt, MakeReport report) {
  for (int tries = 0;; ++tries) {
    if (attempt()) return true;
    FailureReport r = report();
    r.tries = tries;
    if (failures.Raise(r) != Answer::kRetry || !r.can_retry) return false;
  }
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_ENGINE_REPORTS_H_
