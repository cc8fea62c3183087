/*
 * Builds the console, context, failure handler and work area as locals, then runs the title
 * screen, index step and browse once over them. Control passes from RunProgram into TABRINL and
 * stays in the browse until that ends, with each browse callback going to FDBKER through a lambda.
 * Both functions share one console and one work area, so handlers and actions are set before
 * TABRINL starts, and nothing may keep a reference to these locals after RunProgram returns.
 */
#include "app/tabrinl.h"

#include <string>

#include "app/cancel.h"
#include "app/failure_handler.h"
#include "app/settings.h"
#include "app/trace_log.h"
#include "browse/browse.h"
#include "browse/fdbker.h"
#include "screen/console.h"
#include "screen/furniture.h"
#include "screen/key_codes.h"

namespace tabrin::app {

int TABRINL(AppContext& app, data::WorkArea& area, browse::ProgramValues& values) {
  screen::Console& console = app.console;
  screen::RoutineFrame frame(console.chain(), "TABRINL", __LINE__);

  frame.at(__LINE__);
  F_INI(console, &area, app.settings);

  values = browse::StandardProgramValues();
  console.SetColor(values.COL1W);

  frame.at(__LINE__);
  screen::PRES1(console, "Elo Fide Enero 2003",
                values.NPROGW + ", " + values.APROGW + ", " + values.AUTORW);
  frame.at(__LINE__);
  screen::MENS(console, 24, 70, "Esc", "Salir");
  frame.at(__LINE__);
  screen::MENS(console, 24, 1, "F7", "Buscar");
  frame.at(__LINE__);
  screen::MENS(console, 24, 13, "F8", "Buscar texto");

  frame.at(__LINE__);
  area.Use(values.FICHW);
  // Presence alone decides: an index file that exists is attached as it is, and only a missing one
  // is built, keyed on UPPER of C_JUGW.
  if (area.FileExists(values.FICHW + ".NTX")) {
    frame.at(__LINE__);
    area.ClearIndexList();
    frame.at(__LINE__);
    area.AddIndex(values.FICHW);
  } else {
    frame.at(__LINE__);
    screen::AVISO(console, "Espere un momento...");
    frame.at(__LINE__);
    area.BuildIndex(values.FICHW, "UPPER(" + values.C_JUGW + ")");
  }

  browse::EntryValues entries;
  browse::Session session{console, area, values, entries};
  frame.at(__LINE__);
  browse::Browse(console, area, 3, 1, 22, 78, "", [&session](int mode, int column) {
    return browse::FDBKER(session, mode, column);
  });

  frame.at(__LINE__);
  area.CloseAll();

  console.SetColor(values.COL5W);
  console.Clear();
  console.MoveCursor(0, 0);
  return 0;
}

int RunProgram(screen::Terminal& terminal, data::Env& env) {
  screen::Console console(terminal);
  AppContext app(console, env);
  StartTraceLog(env, app.LogPath(kTraceLogName));
  ProgramFailureHandler handler(app);
  // The handler is passed in here, so it must be declared first; locals are destroyed in reverse
  // order, so it also outlives the area.
  data::WorkArea area(handler, env);
  app.area = &area;
  // The help action: the program has no help routine, so F1 does nothing.
  console.SetKeyAction(screen::key::kF1, [] {});
  console.SetCancelHandler([&app] { CancelProgram(app); });

  browse::ProgramValues values;
  TABRINL(app, area, values);

  area.CloseAll();
  console.Stop();
  return app.exit_status;
}

}  // namespace tabrin::app
