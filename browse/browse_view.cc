/*
 * Composes each line of the browse as a string exactly as wide as the window, then writes it to
 * the console from the window's left edge. The layout set by set_layout decides which columns
 * appear and where, so it must be in place before a row or value is drawn. Record rows and empty
 * rows share one writer, which splits the line into runs by colour and by code page. The highlight
 * is a separate, smaller write over a value already on the screen.
 */
#include "browse/browse_view.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tabrin::browse {
namespace {

// Overlays the pair on a scratch table and reads back its first entry, giving an attribute that
// can be compared with the console's standard one.
uint8_t AttrOf(std::string_view pair) {
  std::vector<uint8_t> table = {0x07, 0x70, 0x00, 0x00, 0x70};
  screen::ApplyColorString(table, pair);
  return table[0];
}

}  // namespace

// first_attr_ is computed from first_pair_, so first_pair_ must stay declared before it in the
// class.
BrowseView::BrowseView(screen::Console& console, const BrowseWindow& window,
                       const std::vector<Column>& columns, std::string_view colour_set)
    : console_(console),
      window_(window),
      columns_(columns),
      first_pair_(screen::Console::ColorPair(colour_set, 0)),
      second_pair_(screen::Console::ColorPair(colour_set, 1)),
      first_attr_(AttrOf(first_pair_)) {}

void BrowseView::DrawHeadingRow() {
  std::string text(window_.width(), ' ');
  for (int c = layout_.leftmost; c <= layout_.rightmost; ++c) {
    const Column& column = columns_[c - 1];
    const int at = layout_.start(c) - window_.left;
    // Layout starts are screen columns, so the window's left edge is subtracted. The heading is
    // exactly column.width bytes, which keeps the line's length unchanged.
    text.replace(at, column.width, HeadingText(column));
  }
  console_.WriteAt(window_.heading_row(), window_.left, text, first_pair_);
}

void BrowseView::DrawHeadingSeparatorRow() {
  std::string text(window_.width(), static_cast<char>(kHorizontalDouble));
  // Stops before the rightmost column, since separators stand only between visible columns.
  for (int c = layout_.leftmost; c < layout_.rightmost; ++c) {
    const int at = layout_.start(c) - window_.left + columns_[c - 1].width;
    // With a start offset of 2 and a width of 10, the separator begins at 12 and its junction
    // lands on 13, in line with the vertical line in the data rows.
    text[at + 1] = static_cast<char>(kJunctionDown);
  }
  console_.WriteAt(window_.separator_row(), window_.left, text, first_pair_);
}

void BrowseView::DrawRecordRow(int row, data::WorkArea& area) {
  std::vector<std::string> values;
  values.reserve(layout_.visible());
  for (int c = layout_.leftmost; c <= layout_.rightmost; ++c) {
    values.push_back(ValueText(area, columns_[c - 1]));
  }
  WriteDataRow(row, &values);
}

void BrowseView::DrawEmptyRow(int row) { WriteDataRow(row, nullptr); }

void BrowseView::WriteDataRow(int row, const std::vector<std::string>* values) {
  const int width = window_.width();
  std::string text(width, ' ');
  // Bytes that are blanks filling a cell around its value; these take the
  // console's standard colour rather than the browse's first pair.
  std::vector<bool> fill(width, false);
  // Bytes of the values, which are data text (the table's code page); the
  // separators between them are the program's own lines.
  std::vector<bool> data(width, false);
  for (int c = layout_.leftmost; c <= layout_.rightmost; ++c) {
    const Column& column = columns_[c - 1];
    const int at = layout_.start(c) - window_.left;
    int value_from = 0;
    int value_to = 0;
    if (values != nullptr) {
      const std::string cell = CellText(column, (*values)[c - layout_.leftmost]);
      text.replace(at, column.width, cell);
      value_from = ValueOffset(column);
      value_to = value_from + column.value_width;
    }
    for (int i = 0; i < column.width; ++i) {
      // A numeric cell 10 wide with a 6-byte value has fill at 0 to 3 and data at 4 to 9. Without
      // values both bounds are 0, so the whole cell is fill.
      fill[at + i] = i < value_from || i >= value_to;
      data[at + i] = !fill[at + i];
    }
    if (c < layout_.rightmost) {
      text[at + column.width + 1] = static_cast<char>(kVerticalSingle);
    }
  }
  const int screen_row = window_.screen_row(row);
  // Runs of bytes of one kind, each written in its own colour and code
  // page; the row reaches the terminal in one piece.
  const bool one_colour = console_.standard_attr() == first_attr_;
  console_.BeginGroup();
  int from = 0;
  while (from < width) {
    int to = from;
    while (to < width && data[to] == data[from] && (one_colour || fill[to] == fill[from])) ++to;
    const std::string_view run = std::string_view(text).substr(from, to - from);
    // No colour given means the console's standard colour.
    const std::optional<std::string_view> colours =
        !one_colour && fill[from] ? std::nullopt : std::optional<std::string_view>(first_pair_);
    if (data[from]) {
      console_.WriteDataAt(screen_row, window_.left + from, run, colours);
    } else {
      console_.WriteAt(screen_row, window_.left + from, run, colours);
    }
    from = to;
  }
  console_.EndGroup();
}

void BrowseView::DrawValue(int row, int column, std::string_view value, bool highlighted) {
  if (!layout_.shows(column)) return;
  const Column& c = columns_[column - 1];
  // Unsupported field types have a value width of 0, so they show no highlight.
  if (c.value_width == 0 || value.empty()) return;
  console_.WriteDataAt(window_.screen_row(row), layout_.start(column) + ValueOffset(c),
                       value.substr(0, c.value_width), highlighted ? second_pair_ : first_pair_);
}

void BrowseView::Scroll(int n) {
  // The rectangle covers the data rows only, leaving the heading and separator rows in place.
  console_.Clear(window_.screen_row(1), window_.left, window_.screen_row(window_.data_rows()),
                 window_.right, n);
}

}  // namespace tabrin::browse
