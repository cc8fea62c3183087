/*
 * Reads a screen grid back as bytes, attributes or a printable dump, so that unit tests can
 * compare what a console has drawn. The free functions work on any CellGrid; the fixture's methods
 * hand them the terminal's screen, not the console's own copy. Positions outside the grid give
 * empty or zero results. The fixture also turns a console cancellation into an exception that
 * carries the cancel lines.
 */
#include "testsupport/unit_console_fixture.h"

#include <algorithm>
#include <cstdio>

namespace tabrin::testsupport {
namespace {

// Single and double line corners both become '+'. A '?' in a dump may be a real question mark or
// any byte without a readable form.
char Readable(uint8_t ch) {
  switch (ch) {
    case 0xDA:
    case 0xBF:
    case 0xC0:
    case 0xD9:
    case 0xC9:
    case 0xBB:
    case 0xC8:
    case 0xBC:
      return '+';
    case 0xC4:
      return '-';
    case 0xCD:
      return '=';
    case 0xB3:
    case 0xBA:
      return '|';
    default:
      return (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
  }
}

}  // namespace

// Clipping never shifts the range: col -2 with len 5 gives columns 0 to 2, three bytes. A negative
// len reads to the end of the row.
std::string RowText(const screen::CellGrid& grid, int row, int col, int len) {
  std::string text;
  if (row < 0 || row >= grid.rows()) return text;
  int from = std::max(col, 0);
  int to = len < 0 ? grid.cols() : std::min(grid.cols(), col + len);
  for (int c = from; c < to; ++c) text += static_cast<char>(grid.at(row, c).ch);
  return text;
}

std::vector<uint8_t> RowAttrs(const screen::CellGrid& grid, int row) {
  std::vector<uint8_t> attrs;
  if (row < 0 || row >= grid.rows()) return attrs;
  for (int c = 0; c < grid.cols(); ++c) attrs.push_back(grid.at(row, c).attr);
  return attrs;
}

std::string DumpGrid(const screen::CellGrid& grid, bool with_attrs) {
  std::string out;
  char label[16];
  for (int row = 0; row < grid.rows(); ++row) {
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label;
    for (int col = 0; col < grid.cols(); ++col) out += Readable(grid.at(row, col).ch);
    out += "|\n";
    if (with_attrs) {
      // Attributes take two hex digits a cell, so column c's pair starts at offset 3 + 2 * c and
      // does not line up with the character above.
      out += "  :";
      for (int col = 0; col < grid.cols(); ++col) {
        std::snprintf(label, sizeof label, "%02X", grid.at(row, col).attr);
        out += label;
      }
      out += '\n';
    }
  }
  return out;
}

ConsoleFixture::ConsoleFixture(int rows, int cols) : terminal(rows, cols), console(terminal) {
  // The handler keeps `this`, so a copied fixture's handler would still refer to the original;
  // copying is deleted.
  console.SetCancelHandler([this] { throw ConsoleCancelled(console.CancelLines()); });
}

std::string ConsoleFixture::RowText(int row) const {
  return testsupport::RowText(terminal.screen(), row);
}

std::string ConsoleFixture::Text(int row, int col, int len) const {
  return testsupport::RowText(terminal.screen(), row, col, len);
}

std::vector<uint8_t> ConsoleFixture::RowAttrs(int row) const {
  return testsupport::RowAttrs(terminal.screen(), row);
}

uint8_t ConsoleFixture::CharAt(int row, int col) const {
  return terminal.screen().contains(row, col) ? terminal.screen().at(row, col).ch : 0;
}

uint8_t ConsoleFixture::AttrAt(int row, int col) const {
  return terminal.screen().contains(row, col) ? terminal.screen().at(row, col).attr : 0;
}

std::string ConsoleFixture::Dump(bool with_attrs) const {
  return DumpGrid(terminal.screen(), with_attrs);
}

}  // namespace tabrin::testsupport
