// The layouts whose header labels stand over their data: FIDE's lists since
// 2012 (single lists 2012-2016, single lists with FOA since 2016, the
// combined list with FOA and the combined legacy list).
//
// Each label starts its column; a column ends where the next label starts,
// the last at the line's end. One table maps labels to columns, so a
// header of known labels in any order is read the same way; the layout's
// name comes from the columns it has.
#ifndef TABRIN_IMPORT_HEADER_COLUMNS_H_
#define TABRIN_IMPORT_HEADER_COLUMNS_H_

#include <optional>
#include <string_view>

#include "import/text_layout.h"

namespace tabrin::import {

// The layout that `header` introduces, or nothing when it is no header of
// these lists (an unknown label, a label twice, no ID, name or rating).
std::optional<TextLayout> LayoutFromHeader(std::string_view header);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_HEADER_COLUMNS_H_
