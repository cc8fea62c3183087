// A Console on a MemoryTerminal for unit tests, and helpers that read the
// terminal's screen back as text.
//
// The fixture installs a cancel handler that throws ConsoleCancelled, so a
// cancellation (a scripted PushCancel(), or a program that runs out of keys
// and meets the terminal's kHangup) unwinds out of the code under test
// instead of ending the test process:
//
//   testsupport::ConsoleFixture f;
//   f.terminal.PushText("SMITH");
//   f.terminal.PushKey(screen::key::kEnter);
//   EXPECT_THROW(RunDialog(f.console), testsupport::ConsoleCancelled);
//   EXPECT_EQ(f.Text(12, 10, 5), "SMITH") << f.Dump();
//
// The helpers read what the terminal shows (MemoryTerminal::screen()), which
// is the Console's copy except while a display group is open.
#ifndef TABRIN_TESTSUPPORT_UNIT_CONSOLE_FIXTURE_H_
#define TABRIN_TESTSUPPORT_UNIT_CONSOLE_FIXTURE_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/memory_terminal.h"
#include "screen/terminal.h"

namespace tabrin::testsupport {

// Thrown by the fixture's cancel handler. `lines` are the cancellation lines
// the program would have written ("\nCancelled at: ...").
struct ConsoleCancelled : std::runtime_error {
  explicit ConsoleCancelled(std::string cancel_lines)
      : std::runtime_error("console cancelled"), lines(std::move(cancel_lines)) {}
  std::string lines;
};

// The bytes of row `row` from column `col`, `len` cells (clipped to the
// grid); the whole row by default.
std::string RowText(const screen::CellGrid& grid, int row, int col = 0, int len = -1);
std::vector<uint8_t> RowAttrs(const screen::CellGrid& grid, int row);
// The grid as readable text, one line per row with its number: box bytes
// shown as + - = | and other bytes outside 0x20-0x7E as '?'. With
// `with_attrs`, each row is followed by its attribute bytes in hex.
std::string DumpGrid(const screen::CellGrid& grid, bool with_attrs = false);

struct ConsoleFixture {
  explicit ConsoleFixture(int rows = 25, int cols = 80);
  ConsoleFixture(const ConsoleFixture&) = delete;
  ConsoleFixture& operator=(const ConsoleFixture&) = delete;

  // Declared in this order so that the terminal outlives the console.
  screen::MemoryTerminal terminal;
  screen::Console console;

  std::string RowText(int row) const;
  std::string Text(int row, int col, int len) const;
  std::vector<uint8_t> RowAttrs(int row) const;
  uint8_t CharAt(int row, int col) const;
  uint8_t AttrAt(int row, int col) const;
  std::string Dump(bool with_attrs = false) const;
};

}  // namespace tabrin::testsupport

#endif  // TABRIN_TESTSUPPORT_UNIT_CONSOLE_FIXTURE_H_
