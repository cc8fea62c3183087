/*
 * Maps a browse report to the handler's answer: an empty table aborts, a key report is decided by
 * the last key read, and any other mode continues.
 */
#include "browse/fdbker.h"

#include "browse/browse.h"
#include "screen/key_codes.h"

namespace tabrin::browse {

int FDBKER(Session& session, int mode, int column) {
  (void)column;  // the handler acts on the mode and the last key only
  screen::RoutineFrame frame(session.console.chain(), "FDBKER", __LINE__);
  switch (mode) {
    case BROWSE_EMPTY:
      return BROWSE_ABORT;
    case BROWSE_EXCEPTION:
      break;
    default:
      return BROWSE_CONTINUE;
  }
  switch (session.console.LastKey()) {
    case screen::key::kEsc:
      return BROWSE_ABORT;
    case screen::key::kF7:
      frame.at(__LINE__);
      NameStartSearch(session);
      // The dialog's own result is dropped; the browse is refreshed however the search ended.
      return BROWSE_REFRESH;
    case screen::key::kF8:
      frame.at(__LINE__);
      TextSearch(session);
      return BROWSE_REFRESH;
    default:
      return BROWSE_CONTINUE;
  }
}

}  // namespace tabrin::browse
