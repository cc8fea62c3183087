// Shared by the end-to-end browse tests: the real program in a 25x80
// pseudo-terminal over a rating list written into a fresh directory.
//
// The standard list has JUG C 30, FED C 3 and ELO N 4: a block of 43
// columns centred in the window, so names stand at columns 18-47, FED at
// 51-53, ELO at 57-60 and the vertical lines at 49 and 55. Player n in name
// order is "PLAYER nnnn", stored in reverse order.
#ifndef TABRIN_BROWSE_TESTS_E2E_BROWSE_E2E_FIXTURE_H_
#define TABRIN_BROWSE_TESTS_E2E_BROWSE_E2E_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/e2e_pty_session.h"
#include "tools/dbf_writer.h"

namespace tabrin::browse {

inline constexpr int kNameCol = 18;
inline constexpr int kHighlightAttr = 0x70;
inline constexpr int kMainAttr = 0x13;

inline std::string E2ePlayer(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "PLAYER %04d", n);
  return name;
}

class BrowseE2eTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (session_ && session_->running()) {
      session_->SendKeys("<Esc>");
      EXPECT_EQ(session_->WaitExit(), 0);
    }
  }

  // `language_driver` is the header's byte 29 (0x02: code page 850).
  void WriteTable(const std::vector<tools::DbfField>& fields,
                  const std::vector<tools::DbfRecord>& records, uint8_t language_driver = 0) {
    ASSERT_TRUE(tools::WriteDbf(dir_.file("FIDEEN03.dbf"), fields, records, 0x03, language_driver));
  }

  void WritePlayers(int count) {
    std::vector<tools::DbfRecord> records;
    for (int n = count; n >= 1; --n) {
      records.push_back({{E2ePlayer(n), "ESP", std::to_string(2000 + n)}, false});
    }
    WriteTable({{"JUG", 'C', 30, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}}, records);
  }

  // Starts the program and waits until the browse shows its first screen
  // with `first_text` at (5, col).
  void Start(const std::string& first_text, int col = kNameCol) {
    session_ = testsupport::PtySession::Start({.dir = dir_.path()});
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(session_->WaitUntil(
        [&] {
          return session_->Text(5, col, static_cast<int>(first_text.size())) == first_text &&
                 session_->CellAttr(5, col) == kHighlightAttr;
        },
        15000))
        << session_->Dump();
    ASSERT_TRUE(session_->WaitIdle());
  }

  // The name on data row `row` (1-18), trailing blanks removed.
  std::string NameOn(int row) const {
    std::string s = session_->Text(row + 4, kNameCol, 30);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  bool Highlighted(int row) const {
    return session_->CellAttr(row + 4, kNameCol) == kHighlightAttr;
  }
  // The data row carrying the highlight; 0 when none does.
  int HighlightedRow() const {
    for (int r = 1; r <= 18; ++r) {
      if (Highlighted(r)) return r;
    }
    return 0;
  }
  bool ShowsWindow(int first, int last) const {
    for (int r = 1; r <= 18; ++r) {
      const int n = first + r - 1;
      if (NameOn(r) != (n <= last ? E2ePlayer(n) : "")) return false;
    }
    return true;
  }
  // Waits until players first.. fill the window (none past `last`) with the
  // highlight on `row`, and the program has gone quiet.
  bool WaitForWindow(int first, int last, int row) {
    return session_->WaitUntil([&] {
      return ShowsWindow(first, last) && HighlightedRow() == row;
    }) && session_->WaitIdle();
  }
  std::string Where() const { return session_->Dump(); }

  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::PtySession> session_;
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_TESTS_E2E_BROWSE_E2E_FIXTURE_H_
