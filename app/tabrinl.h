// TABRINL, the main procedure, and the start and end of the program around
// it.
#ifndef TABRIN_APP_TABRINL_H_
#define TABRIN_APP_TABRINL_H_

#include "app/app_context.h"
#include "browse/program_values.h"
#include "data/work_area.h"
#include "screen/terminal.h"

namespace tabrin::app {

// The main sequence, once, top to bottom: F_INI, the program-wide values,
// the title screen and key hints in COL1W, the table and its name index
// (building the index behind a notice when it is missing), the browse with
// FDBKER, closing the table, and a screen cleared in COL5W with the cursor
// at (0, 0). `values` receives the program-wide values. Returns 0.
int TABRINL(AppContext& app, data::WorkArea& area, browse::ProgramValues& values);

// The whole program on `terminal`, its files reached through `env`: the
// settings' start-up values, the
// console layer, an empty trace log, the failure handler, F1 bound to the
// (empty) help action and the cancel handler; then TABRINL; then the console
// layer stops. Returns the exit status (0). The quit, cancel and
// unrecoverable paths end the process from inside.
int RunProgram(screen::Terminal& terminal, data::Env& env);

}  // namespace tabrin::app

#endif  // TABRIN_APP_TABRINL_H_
