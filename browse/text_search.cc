// F8: find players whose name contains a text, asking about each match.
//
// The text is read into TEXTOW; the table is searched in name order for the
// first name that contains it, and each match is shown with the question
// "¿ESTE?" (answer in SNW). "S" or Esc stops on the player shown; any other
// answer goes on to the next match. The browse then redraws from where the
// search stopped.
#include <string>
#include <string_view>

#include "browse/browse.h"
#include "browse/fdbker.h"
#include "browse/search_text.h"
#include "screen/entry_field.h"
#include "screen/furniture.h"
#include "screen/key_codes.h"

namespace tabrin::browse {

namespace {

constexpr int kTextWidth = 30;
constexpr int kNameWidth = 34;
// "¿ESTE?" in code page 437.
constexpr std::string_view kQuestion =
    "\xA8"
    "ESTE?";

// One "¿ESTE?" box for the current record; the answer lands in SNW.
void AskAboutCurrent(Session& session, int name_field) {
  screen::Console& console = session.console;
  console.Clear(18, 15, 22, 65);
  console.MoveCursor(18, 15);
  console.DrawBox(19, 17, 21, 63, 1);
  std::string_view name;
  if (name_field > 0) name = session.area.FieldBytes(name_field);
  console.WriteDataAt(20, 19, screen::RELLD(name, kNameWidth));
  screen::SkipOneCell(console);
  console.Write(kQuestion);
  screen::SkipOneCell(console);
  screen::EntryField answer(console, session.entries.SNW, /*upper_picture=*/true);
  answer.Display();
  answer.Read();
}

}  // namespace

int TextSearch(Session& session) {
  screen::Console& console = session.console;
  data::WorkArea& area = session.area;
  EntryValues& entries = session.entries;
  screen::RoutineFrame frame(console.chain(), "BUSCATEX", __LINE__);

  console.SetColor(session.values.COL2W);
  console.Clear(10, 1, 16, 78);
  console.MoveCursor(10, 1);
  console.DrawBox(11, 3, 15, 76, 1);
  entries.TEXTOW = std::string(kTextWidth, ' ');
  console.WriteAt(13, 6, "BUSCAR");
  screen::SkipOneCell(console);
  {
    screen::EntryField field(console, entries.TEXTOW);
    field.Display();
    screen::SkipOneCell(console);
    console.Write("DENTRO DEL NOMBRE DEL JUGADOR");
    console.SetCursorShape(1);
    frame.at(__LINE__);
    field.Read();
  }

  // The search runs whatever key ended the read, Esc included: after a
  // re-entry key the field may still hold a text that Esc did not undo.
  const int name_field = area.FieldPos(session.values.C_JUGW);
  frame.at(__LINE__);
  if (name_field > 0) {
    area.LocateContains(name_field, SearchText(entries.TEXTOW));
  } else {
    // No name field: nothing can contain the text.
    area.Locate([] { return false; });
  }

  entries.SNW = "N";
  while (entries.SNW != "S" && !area.eof() && console.LastKey() != screen::key::kEsc) {
    frame.at(__LINE__);
    AskAboutCurrent(session, name_field);
    if (entries.SNW != "S" && console.LastKey() != screen::key::kEsc) {
      frame.at(__LINE__);
      area.Continue();
    }
  }

  console.SetColor(session.values.COL1W);
  console.SetCursorShape(0);
  return BROWSE_REFRESH;
}

}  // namespace tabrin::browse
