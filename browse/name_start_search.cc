// F7: find a player by the start of the name.
//
// A box over the middle of the list takes the start of the name in JUGW; the
// name index is then sought with it and the browse redraws from wherever the
// seek left the table (the first match, or end-of-file).
#include <string>

#include "browse/browse.h"
#include "browse/fdbker.h"
#include "browse/search_text.h"
#include "screen/entry_field.h"

namespace tabrin::browse {

namespace {
constexpr int kJugWidth = 25;
}  // namespace

int NameStartSearch(Session& session) {
  screen::Console& console = session.console;
  screen::RoutineFrame frame(console.chain(), "BUSCAJUG", __LINE__);

  console.SetColor(session.values.COL2W);
  console.Clear(10, 10, 16, 70);
  console.MoveCursor(10, 10);
  console.DrawBox(11, 12, 15, 68, 1);
  session.entries.JUGW = std::string(kJugWidth, ' ');
  console.WriteAt(13, 15, "COMIENZO DEL JUGADOR ->");
  screen::SkipOneCell(console);
  {
    screen::EntryField field(console, session.entries.JUGW);
    field.Display();
    console.SetCursorShape(1);
    frame.at(__LINE__);
    field.Read();
  }
  console.SetCursorShape(0);

  // The ending key is not looked at: after Esc the seek still runs, with
  // whatever the field was left holding.
  frame.at(__LINE__);
  session.area.Seek(SearchText(session.entries.JUGW));

  console.SetColor(session.values.COL1W);
  return BROWSE_REFRESH;
}

}  // namespace tabrin::browse
