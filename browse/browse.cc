#include "browse/browse.h"

#include "browse/browse_engine.h"

namespace tabrin::browse {

int Browse(screen::Console& console, data::WorkArea& area, int top, int left, int bottom, int right,
           std::string_view columns, const BrowseHandler& handler) {
  // Only the column list that means every field exists.
  (void)columns;
  screen::RoutineFrame frame(console.chain(), "BROWSE", __LINE__);
  BrowseWindow window{top, left, bottom, right};
  // A window too small for a heading, its separator and one data row has
  // nothing to show records in.
  if (window.data_rows() < 1 || window.width() < 1) return 0;
  // The records, and what is typed to find them, are in the table's code
  // page.
  console.set_data_code_page(screen::CodePageNumbered(area.code_page()));
  BrowseEngine engine(console, area, window, handler);
  engine.Run();
  return 0;
}

}  // namespace tabrin::browse
