// FDBKER: the program's browse key handler, and the context it runs in.
#ifndef TABRIN_BROWSE_FDBKER_H_
#define TABRIN_BROWSE_FDBKER_H_

#include "browse/program_values.h"
#include "data/work_area.h"
#include "screen/console.h"

namespace tabrin::browse {

// Everything the handler and its dialogs reach.
struct Session {
  screen::Console& console;
  data::WorkArea& area;
  const ProgramValues& values;
  EntryValues& entries;
};

// Mode/key table: state reports continue (BROWSE_EMPTY aborts); a key report
// aborts on Esc, runs the name-start search on F7 and the text search on F8
// (both BROWSE_REFRESH), and continues on any other key. `column` is ignored.
int FDBKER(Session& session, int mode, int column);

// The two dialogs FDBKER runs; each returns BROWSE_REFRESH.
int NameStartSearch(Session& session);  // F7
int TextSearch(Session& session);       // F8

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_FDBKER_H_
