// Shared by the end-to-end search tests: a rating list of 1,000 generated
// players plus a few with names that the searches care about, the list as
// the browse shows it (name order, deleted records left out), and the
// program started on it in the pseudo-terminal.
#ifndef TABRIN_BROWSE_TESTS_E2E_SEARCH_E2E_FIXTURE_H_
#define TABRIN_BROWSE_TESTS_E2E_SEARCH_E2E_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/e2e_pty_session.h"
#include "tools/dbf_writer.h"

namespace tabrin::browse {

// Screen rows of the browse: data row n (1-18) is screen row n + 4.
inline int ScreenRow(int data_row) { return data_row + 4; }

inline constexpr char kLongName[] = "ZHUKOVA, NATALIA AND A VERY LONG NAME X";  // 39
inline constexpr int kGenerated = 1000;

class SearchE2eTest : public ::testing::Test {
 protected:
  struct Entry {
    std::string name;
    bool deleted = false;
  };

  void SetUp() override {
    std::vector<Entry> entries = {
        {"STEFANOVA, ANTOANETA"}, {"GALLIAMOVA, ALISA", true},
        {" BLANCO, LEADING"},     {kLongName},
        {"DE OVANDO, JUAN"},      {"ALEXANDROVA, OLGA"},
        {"stefanova, antoaneta"},
    };
    // Record order differs from name order on purpose.
    for (int i = kGenerated; i >= 1; --i) {
      char name[32];
      std::snprintf(name, sizeof name, "JUGADOR %04d", i);
      entries.push_back({name, i % 97 == 0});
    }
    std::vector<tools::DbfRecord> records;
    for (const Entry& e : entries) records.push_back({{e.name, "ESP", "2100"}, e.deleted});
    ASSERT_TRUE(tools::WriteDbf(dir_.file("FIDEEN03.dbf"),
                                {{"JUG", 'C', 40, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}},
                                records));

    // The browse's list: visible records in upper-cased name order, ties in
    // record order.
    std::vector<std::pair<std::string, size_t>> keyed;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].deleted) continue;
      std::string key = entries[i].name;
      for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      keyed.push_back({key, i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return std::lexicographical_compare(
          a.first.begin(), a.first.end(), b.first.begin(), b.first.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
          });
    });
    for (const auto& [key, i] : keyed) list_.push_back(entries[i].name);

    session_ = testsupport::PtySession::Start({.dir = dir_.path()});
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(session_->WaitForText(ScreenRow(1), NameCol(), list_[0], 15000))
        << session_->Dump();
    ASSERT_TRUE(session_->WaitIdle());
  }

  void TearDown() override {
    if (session_ && session_->running()) {
      session_->SendKeys("<Esc>");
      EXPECT_EQ(session_->WaitExit(), 0);
    }
  }

  // The first column of the name cells: JUG (40), FED (3) and ELO (4) make a
  // block of 53 columns, centred in the 78 of the window.
  static int NameCol() { return 1 + (78 - 53) / 2; }

  // Position in the list (0-based) of the first entry named `name`.
  size_t IndexOf(const std::string& name) const {
    return static_cast<size_t>(std::find(list_.begin(), list_.end(), name) - list_.begin());
  }

  // The name shown on data row `data_row`, trailing blanks removed.
  std::string NameOn(int data_row) const {
    std::string s = session_->Text(ScreenRow(data_row), NameCol(), 40);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // Whether data row `data_row` carries the highlight (black on white) on
  // its name cell.
  bool Highlighted(int data_row) const {
    return session_->CellAttr(ScreenRow(data_row), NameCol()) == 0x70;
  }

  // Waits until the browse shows `name` highlighted on `data_row`.
  bool WaitForCurrent(int data_row, const std::string& name) {
    return session_->WaitUntil([&] { return NameOn(data_row) == name && Highlighted(data_row); }) &&
           session_->WaitIdle();
  }

  // Whether data row `data_row` shows only blanks and column separators.
  bool OnlySeparators(int data_row) const {
    const std::string row = session_->Text(ScreenRow(data_row), 1, 78);
    std::string rest;
    for (size_t i = 0; i < row.size(); ++i) {
      if (row.compare(i, 3, "\u2502") == 0) {
        i += 2;
        continue;
      }
      if (row[i] != ' ') return false;
    }
    return row.find("\u2502") != std::string::npos;
  }

  testsupport::TempDir dir_;
  std::vector<std::string> list_;
  std::unique_ptr<testsupport::PtySession> session_;
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_TESTS_E2E_SEARCH_E2E_FIXTURE_H_
