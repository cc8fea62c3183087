// Shared by the browse tests: a rating table in a temporary directory,
// opened with its name index, a console on the in-memory terminal with the
// program's main colour, and a recording handler.
//
// A key script is a list of key codes; kShot in it takes a snapshot of the
// terminal's screen at the moment the browse waits for the next key (the
// highlight then stands on the current cell). Every script that the browse
// should finish normally ends with Esc, which the default handler answers
// with BROWSE_ABORT.
#ifndef TABRIN_BROWSE_TESTS_BROWSE_HARNESS_H_
#define TABRIN_BROWSE_TESTS_BROWSE_HARNESS_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "data/work_area.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_console_fixture.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_scripted_failures.h"
#include "testsupport/unit_temp_dir.h"
#include "tools/dbf_writer.h"

namespace tabrin::browse {

inline constexpr int kShot = 100001;
// A respond_ answer that leaves the call to the default handler.
inline constexpr int kDefaultAnswer = -1000;
// The user stops typing until the browse waits for a key.
inline constexpr int kPause = 100002;
// Screen geometry of the program's browse window.
inline constexpr int kTop = 3;
inline constexpr int kLeft = 1;
inline constexpr int kBottom = 22;
inline constexpr int kRight = 78;
inline constexpr int kFirstDataRow = 5;
inline constexpr int kDataRows = 18;
inline constexpr uint8_t kMain = 0x13;       // cyan on blue
inline constexpr uint8_t kHighlight = 0x70;  // black on white

// The name of the n-th player in name order.
inline std::string PlayerName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "PLAYER %04d", n);
  return name;
}

// `keys` typed one at a time, the first once the browse has settled: a
// pause before it and after each key that has no snapshot after it.
inline std::vector<int> Paused(const std::vector<int>& keys) {
  std::vector<int> out = {kPause};
  for (size_t i = 0; i < keys.size(); ++i) {
    out.push_back(keys[i]);
    const bool marker = keys[i] == kShot || keys[i] == kPause;
    if (!marker && (i + 1 == keys.size() || keys[i + 1] != kShot)) out.push_back(kPause);
  }
  return out;
}

// What the handler was called with.
struct HandlerCall {
  int mode = 0;
  int column = 0;
  int last_key = 0;
  uint32_t recno = 0;
  bool eof = false;
};

class BrowseTest : public ::testing::Test {
 protected:
  BrowseTest() : area_(failures_, testsupport::SystemEnv()) {}

  void SetUp() override { f_.console.SetColor("BG/B"); }

  void TearDown() override { area_.CloseAll(); }

  // Writes FIDEEN03.dbf with `fields`, `records` and the header's
  // `language_driver` byte, opens it and, with `index`, builds the name
  // index on UPPER(JUG).
  void OpenTable(const std::vector<tools::DbfField>& fields,
                 const std::vector<tools::DbfRecord>& records, bool index = true,
                 uint8_t language_driver = 0) {
    ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", fields, records, 0x03, language_driver));
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    if (index) {
      ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
    }
  }

  // The standard fixture: JUG C 30, FED C 3, ELO N 4 (the layout 30-3-4,
  // cells at 18-47, 51-53, 57-60), `count` players stored in reverse name
  // order so that name order and record order differ. Player n (in name
  // order) has ELO 2000 + n.
  void OpenPlayers(int count) {
    std::vector<tools::DbfRecord> records;
    for (int n = count; n >= 1; --n) {
      records.push_back({{PlayerName(n), "ESP", std::to_string(2000 + n)}, false});
    }
    OpenTable(StandardFields(), records);
  }

  static std::vector<tools::DbfField> StandardFields() {
    return {{"JUG", 'C', 30, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}};
  }

  // Pushes the script; kShot becomes a snapshot checkpoint.
  void Script(const std::vector<int>& keys) {
    for (int k : keys) {
      if (k == kShot) {
        f_.terminal.PushCheckpoint([this] { shots_.push_back(f_.terminal.screen()); });
      } else if (k == kPause) {
        f_.terminal.PushPause();
      } else {
        f_.terminal.PushKey(k);
      }
    }
  }

  // Runs the browse in the program's window until the handler aborts, on
  // the fixture's console or on `other`.
  void RunBrowse(screen::Console* other = nullptr) {
    screen::Console& console = other != nullptr ? *other : f_.console;
    BrowseHandler handler = [this, &console](int mode, int column) {
      calls_.push_back({mode, column, console.LastKey(), area_.recno(), area_.eof()});
      if (respond_) {
        int r = respond_(mode, column);
        if (r != kDefaultAnswer) return r;
      }
      if (mode == BROWSE_EMPTY) return BROWSE_ABORT;
      if (mode == BROWSE_EXCEPTION && console.LastKey() == screen::key::kEsc) {
        return BROWSE_ABORT;
      }
      return BROWSE_CONTINUE;
    };
    Browse(console, area_, kTop, kLeft, kBottom, kRight, "", handler);
  }

  // Script + run. The user starts typing once the browse has settled (a
  // pause first, unless the script starts with a marker); every script ends
  // with Esc.
  void Run(std::vector<int> keys) {
    if (keys.empty() || (keys.front() != kShot && keys.front() != kPause)) {
      keys.insert(keys.begin(), kPause);
    }
    keys.push_back(screen::key::kEsc);
    Script(keys);
    RunBrowse();
  }

  // ---- Reading the screen ----------------------------------------------------
  const screen::CellGrid& screen() const { return f_.terminal.screen(); }
  static std::string Text(const screen::CellGrid& g, int row, int col, int len) {
    return testsupport::RowText(g, row, col, len);
  }
  // The name shown on data row `data_row` (1-18) in the standard layout,
  // without trailing blanks.
  static std::string NameOn(const screen::CellGrid& g, int data_row) {
    std::string s = Text(g, kFirstDataRow + data_row - 1, 18, 30);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // The data row (1-18) holding highlighted cells; 0 when none, -1 when more
  // than one row does.
  static int HighlightedRow(const screen::CellGrid& g) {
    int found = 0;
    for (int r = 1; r <= kDataRows; ++r) {
      for (int c = kLeft; c <= kRight; ++c) {
        if (g.at(kFirstDataRow + r - 1, c).attr == kHighlight) {
          if (found != 0 && found != r) return -1;
          found = r;
          break;
        }
      }
    }
    return found;
  }
  // The screen columns of the highlighted cells on screen row `row`.
  static std::vector<int> HighlightedColumns(const screen::CellGrid& g, int row) {
    std::vector<int> cols;
    for (int c = 0; c < g.cols(); ++c) {
      if (g.at(row, c).attr == kHighlight) cols.push_back(c);
    }
    return cols;
  }
  // Expects data rows 1-18 of `g` to show players first..first+17 (names
  // past `last` as rows without records).
  void ExpectWindow(const screen::CellGrid& g, int first, int last) {
    for (int r = 1; r <= kDataRows; ++r) {
      const int n = first + r - 1;
      EXPECT_EQ(NameOn(g, r), n <= last ? PlayerName(n) : "") << "data row " << r << "\n"
                                                              << testsupport::DumpGrid(g);
    }
  }
  std::vector<int> Modes() const {
    std::vector<int> modes;
    for (const auto& c : calls_) modes.push_back(c.mode);
    return modes;
  }

  // Each test runs in a fresh current directory.
  testsupport::ScopedTempDir dir_;
  testsupport::ConsoleFixture f_;
  testsupport::ScriptedFailures failures_;
  data::WorkArea area_;
  std::vector<screen::CellGrid> shots_;
  std::vector<HandlerCall> calls_;
  // Consulted first; kDefaultAnswer falls back to the default handler.
  std::function<int(int mode, int column)> respond_;

 private:
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_TESTS_BROWSE_HARNESS_H_
