#include "browse/columns.h"

#include <algorithm>
#include <cstdio>

#include "data/date_format.h"
#include "screen/furniture.h"

namespace tabrin::browse {
namespace {

// The value width a type asks for before the column width caps it; types
// that the browse cannot show get none.
int NaturalValueWidth(const data::WorkArea& area, const data::FieldInfo& info) {
  switch (info.type) {
    case 'C':
    case 'N':
      return std::max(info.width, 0);
    case 'D':
      // As wide as a date in the format in force: 8 for "dd-mm-yy".
      return static_cast<int>(data::FormatStoredDate("", area.date_format()).size());
    case 'L':
      return 1;
    case 'M':
      return static_cast<int>(kMemoText.size());
    default:
      return 0;
  }
}

std::string FormatNumber(double value, const Column& column, int declared_width) {
  // The declared width and decimals come from the file; keep them sane so
  // that a damaged descriptor cannot ask for an absurd format.
  const int width = std::clamp(declared_width, 0, 255);
  const int decimals = std::clamp(column.decimals, 0, 15);
  // Room for the widest double (309 digits), a sign, a point and 15
  // decimals, or 255 blanks of padding.
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  if (n < 0) return std::string(column.value_width, ' ');
  const std::string text(buffer, std::min<size_t>(n, sizeof buffer - 1));
  // Cut to the value width, keeping the first bytes; pad a short text on
  // the left so that the number stays right-aligned.
  if (static_cast<int>(text.size()) >= column.value_width) {
    return text.substr(0, column.value_width);
  }
  return std::string(column.value_width - text.size(), ' ') + text;
}

}  // namespace

std::vector<Column> MakeColumns(const data::WorkArea& area, int max_width) {
  std::vector<Column> columns;
  const int count = area.field_count();
  columns.reserve(count);
  for (int i = 1; i <= count; ++i) {
    const data::FieldInfo& info = area.field(i);
    Column c;
    c.heading = info.name;
    c.type = info.type;
    c.field = i;
    c.decimals = info.decimals;
    const int natural = NaturalValueWidth(area, info);
    c.width = std::min(std::max(static_cast<int>(c.heading.size()), natural), max_width);
    c.value_width = std::min(natural, c.width);
    columns.push_back(std::move(c));
  }
  return columns;
}

std::string ValueText(data::WorkArea& area, const Column& column) {
  switch (column.type) {
    case 'C':
      return screen::RELLD(area.FieldBytes(column.field), column.value_width);
    case 'N':
      return FormatNumber(area.NumericValue(column.field), column, area.field(column.field).width);
    case 'D':
      return screen::RELLD(area.DateText(column.field), column.value_width);
    case 'L':
      return screen::RELLD(area.LogicalValue(column.field) ? "T" : "F", column.value_width);
    case 'M':
      return screen::RELLD(kMemoText, column.value_width);
    default:
      return std::string();
  }
}

int ValueOffset(const Column& column) {
  switch (column.type) {
    case 'N':
      return column.width - column.value_width;
    case 'L':
      return column.width / 2;
    default:
      return 0;
  }
}

std::string CellText(const Column& column, std::string_view value) {
  std::string cell(column.width, ' ');
  const int offset = ValueOffset(column);
  const int room = std::max(0, column.width - offset);
  const size_t n = std::min<size_t>(
      {value.size(), static_cast<size_t>(column.value_width), static_cast<size_t>(room)});
  cell.replace(offset, n, value.substr(0, n));
  return cell;
}

std::string HeadingText(const Column& column) {
  return screen::RELLD(column.heading, column.width);
}

}  // namespace tabrin::browse
