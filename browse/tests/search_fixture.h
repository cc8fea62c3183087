// Shared by the search dialog tests: a small rating table in a temporary
// directory, opened with its name index, a console on the in-memory terminal
// and a Session over them.
//
// kSnap in a key script takes a snapshot of the terminal's screen at the
// moment the dialog waits for the next key, so a test can look at the
// dialog while it is open.
#ifndef TABRIN_BROWSE_TESTS_SEARCH_FIXTURE_H_
#define TABRIN_BROWSE_TESTS_SEARCH_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "browse/fdbker.h"
#include "browse/program_values.h"
#include "data/work_area.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_fault_env.h"
#include "testsupport/unit_scripted_failures.h"
#include "testsupport/unit_temp_dir.h"
#include "tools/dbf_writer.h"

namespace tabrin::browse {

struct Player {
  std::string name;
  bool deleted = false;
};

inline constexpr int kSnap = 100000;

// The key codes that type `s`, one per byte.
inline std::vector<int> Typed(std::string_view s) {
  std::vector<int> codes;
  for (unsigned char c : s) codes.push_back(c);
  return codes;
}

// One key script made of `parts` in turn.
inline std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class SearchFixture : public ::testing::Test {
 protected:
  SearchFixture()
      : terminal_(25, 80),
        console_(terminal_),
        area_(failures_, testsupport::SystemEnv()),
        values_(StandardProgramValues()),
        session_{console_, area_, values_, entries_} {}

  void SetUp() override {
    // A dialog that waits for more keys than the script holds meets the
    // terminal's hang-up: a failure of the test, not a hang.
    console_.SetCancelHandler([] { throw std::runtime_error("the key script ran out"); });
  }

  void TearDown() override { area_.CloseAll(); }

  // Writes FIDEEN03.dbf (JUG C 40, FED C 3, ELO N 4) with `players` in
  // record order, opens it and builds the name index.
  void OpenTable(const std::vector<Player>& players) {
    std::vector<tools::DbfRecord> records;
    int elo = 2000;
    for (const Player& p : players) {
      records.push_back({{p.name, "ESP", std::to_string(elo++)}, p.deleted});
    }
    ASSERT_TRUE(tools::WriteDbf(
        "FIDEEN03.dbf", {{"JUG", 'C', 40, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}}, records));
    ASSERT_TRUE(area_.Use("FIDEEN03"));
    ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  }

  // Paints the screen as a browse might have left it (cyan on blue dots) and
  // makes COL1W current, the state in which FDBKER runs a dialog.
  void PaintBrowse() {
    console_.SetColor(values_.COL1W);
    for (int r = 0; r < 25; ++r) console_.WriteAt(r, 0, std::string(80, '.'));
    console_.SetCursorShape(0);
    before_ = console_.cells();
  }

  void PushKeys(const std::vector<int>& codes) {
    for (int code : codes) {
      if (code == kSnap) {
        terminal_.PushCheckpoint([this] { snaps_.push_back(terminal_.screen()); });
      } else {
        terminal_.PushKey(code);
      }
    }
  }

  // The current record's name without trailing blanks; "<eof>" at the
  // end-of-file record.
  std::string CurrentName() {
    if (area_.eof()) return "<eof>";
    std::string name(area_.FieldBytes(area_.FieldPos("JUG")));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
  }

  // The characters of `grid` at (row, col) .. (row, col + len - 1).
  static std::string Chars(const screen::CellGrid& grid, int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) s.push_back(static_cast<char>(grid.at(row, c).ch));
    return s;
  }

  // Every cell of `grid` that differs from the painted browse lies inside
  // one of `rects` or in the insert indicator cells (0, 60-62).
  void ExpectChangesOnlyInside(const screen::CellGrid& grid,
                               const std::vector<screen::Rect>& rects) {
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        bool allowed = r == 0 && c >= 60 && c <= 62;
        for (const screen::Rect& rect : rects) {
          allowed =
              allowed || (r >= rect.top && r <= rect.bottom && c >= rect.left && c <= rect.right);
        }
        if (!allowed) {
          EXPECT_EQ(grid.at(r, c), before_.at(r, c)) << "row " << r << " col " << c;
        }
      }
    }
  }

  // Each test runs in a fresh current directory.
  testsupport::ScopedTempDir dir_;
  testsupport::ScriptedFailures failures_;
  screen::MemoryTerminal terminal_;
  screen::Console console_;
  data::WorkArea area_;
  ProgramValues values_;
  EntryValues entries_;
  Session session_;
  std::vector<screen::CellGrid> snaps_;
  screen::CellGrid before_;

 private:
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_TESTS_SEARCH_FIXTURE_H_
