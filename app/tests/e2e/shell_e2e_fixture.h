// Shared by the application shell's end-to-end tests: small rating tables
// written into a fresh directory, byte patches for damaged ones, and looks
// at the screen of the program running in the pseudo-terminal.
#ifndef TABRIN_APP_TESTS_E2E_SHELL_E2E_FIXTURE_H_
#define TABRIN_APP_TESTS_E2E_SHELL_E2E_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/e2e_pty_session.h"
#include "tools/dbf_writer.h"

namespace tabrin::app {

class ShellE2eTest : public ::testing::Test {
 protected:
  // Record order differs from name order: ZAPATA comes first by record
  // number, ALONSO first by name.
  static std::vector<std::string> SmallList() {
    return {"ZAPATA, ALONSO", "ALONSO, ZENON", "MORENO, LUIS", "BRAVO, ANA"};
  }

  // "JUGADOR 150000" down to "JUGADOR 000001" in record order: big enough
  // that the index build takes a moment, so its notice can be seen.
  static std::vector<std::string> ManyPlayers() {
    std::vector<std::string> names;
    for (int i = 150000; i >= 1; --i) {
      char name[32];
      std::snprintf(name, sizeof name, "JUGADOR %06d", i);
      names.push_back(name);
    }
    return names;
  }

  void WriteTable(const std::vector<std::string>& names, uint8_t version = 0x03,
                  int name_width = 25) {
    std::vector<tools::DbfRecord> records;
    for (const std::string& n : names) records.push_back({{n, "ESP", "2150"}});
    ASSERT_TRUE(tools::WriteDbf(
        Path("FIDEEN03.dbf"), {{"JUG", 'C', name_width, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}},
        records, version));
  }

  std::string Path(const std::string& name) const { return dir_.file(name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Patch(const std::string& name, long offset, std::string_view bytes) {
    std::FILE* f = std::fopen(Path(name).c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void SetRecordCount(uint32_t count) {
    const char le[4] = {static_cast<char>(count & 0xFF), static_cast<char>(count >> 8 & 0xFF),
                        static_cast<char>(count >> 16 & 0xFF),
                        static_cast<char>(count >> 24 & 0xFF)};
    Patch("FIDEEN03.dbf", 4, std::string_view(le, 4));
  }

  void Start(testsupport::PtySession::Options options = {}) {
    options.dir = dir_.path();
    s_ = testsupport::PtySession::Start(options);
    ASSERT_NE(s_, nullptr);
  }

  // The cell's colours as a console attribute byte.
  int Attr(int row, int col) const { return s_->CellAttr(row, col); }

  // Whether some row of the screen holds `text`.
  bool ScreenHas(std::string_view text) const {
    for (int row = 0; row < 25; ++row) {
      if (s_->RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool WaitForScreen(std::string_view text, int timeout_ms = 10000) {
    return s_->WaitUntil([&] { return ScreenHas(text); }, timeout_ms);
  }
  // The browse shows its first data row with this name.
  bool WaitForBrowse(std::string_view first_name) {
    return s_->WaitUntil([&] { return s_->RowText(5).find(first_name) != std::string::npos; },
                         15000);
  }

  // Like WaitForBrowse, with its own timeout; `*notice` is set when the
  // index notice showed at any moment of the wait.
  bool WaitForBrowseNotingNotice(std::string_view first_name, bool* notice, int timeout_ms) {
    return s_->WaitUntil(
        [&] {
          *notice = *notice || s_->Text(12, 30, 19) == "Espere un momento..";
          return s_->RowText(5).find(first_name) != std::string::npos;
        },
        timeout_ms);
  }

  // Each row of the screen blank in `attr`.
  void ExpectBlankScreen(int attr) const {
    const int mask = testsupport::BlankAttrBitsShown();
    for (int row = 0; row < 25; ++row) {
      ASSERT_EQ(s_->RowText(row), std::string(80, ' ')) << row << "\n" << s_->Dump();
      for (int col = 0; col < 80; ++col) {
        ASSERT_EQ(Attr(row, col) & mask, attr & mask) << row << "," << col;
      }
    }
  }

  static int CountOf(const std::string& text, std::string_view what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::PtySession> s_;
};

}  // namespace tabrin::app

#endif  // TABRIN_APP_TESTS_E2E_SHELL_E2E_FIXTURE_H_
