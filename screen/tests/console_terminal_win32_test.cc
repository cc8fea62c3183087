// WinConsoleTerminal on a real console: what it leaves in the console's
// buffer, cursor and input mode, read back through the console's own
// functions, and the input events it takes from the console's queue. These
// are the console's state as a Windows console holds it, which Wine's
// console cannot show on a Unix terminal (cursor sizes, for one), so they
// are checked here rather than end to end. The tests need a console: in the
// Windows build they run a second time inside a pseudo-terminal, which
// gives Wine's console one (ctest's plain run skips them).
#include "screen/console_terminal_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screen/code_page.h"
#include "screen/console_ctrl_win32.h"
#include "screen/cp437.h"
#include "screen/key_codes.h"

namespace tabrin::screen {
namespace {

class WinConsoleOnConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in_, &mode)) GTEST_SKIP() << "no console here";
    FlushConsoleInputBuffer(in_);
  }

  std::unique_ptr<WinConsoleTerminal> Open() {
    std::string error;
    auto t = WinConsoleTerminal::Open(&error);
    EXPECT_NE(t, nullptr) << error;
    return t;
  }

  void Inject(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  static INPUT_RECORD Key(bool down, WORD vk, wchar_t ch = 0, DWORD state = 0) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
  }

  static INPUT_RECORD Mouse(SHORT row, SHORT col, DWORD buttons) {
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = COORD{col, row};
    r.Event.MouseEvent.dwButtonState = buttons;
    return r;
  }

  // The cell of the console's buffer.
  CHAR_INFO CellAt(int row, int col) {
    CHAR_INFO cell{};
    SMALL_RECT region{static_cast<SHORT>(col), static_cast<SHORT>(row), static_cast<SHORT>(col),
                      static_cast<SHORT>(row)};
    EXPECT_TRUE(ReadConsoleOutputW(out_, &cell, COORD{1, 1}, COORD{0, 0}, &region));
    return cell;
  }

  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
};

TEST_F(WinConsoleOnConsole, StartsWithWhatTheConsoleShowedAndWhereItsCursorStood) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = L'\u2554';  // ╔, byte 0xC9
  cell.Attributes = 0x1E;
  SMALL_RECT region{4, 3, 4, 3};
  ASSERT_TRUE(WriteConsoleOutputW(out_, &cell, COORD{1, 1}, COORD{0, 0}, &region));
  ASSERT_TRUE(SetConsoleCursorPosition(out_, COORD{11, 7}));
  auto t = Open();
  ASSERT_NE(t, nullptr);
  CellGrid grid(t->rows(), t->cols());
  CursorState cursor;
  ASSERT_TRUE(t->ReadBack(&grid, &cursor));
  EXPECT_EQ(grid.at(3, 4), (Cell{0xC9, 0x1E}));
  EXPECT_EQ(cursor.row, 7);
  EXPECT_EQ(cursor.col, 11);
}

TEST_F(WinConsoleOnConsole, InputModeIsKeysOneByOneAndComesBackAtTheEnd) {
  DWORD before = 0;
  ASSERT_TRUE(GetConsoleMode(in_, &before));
  auto t = Open();
  ASSERT_NE(t, nullptr);
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(in_, &mode));
  EXPECT_EQ(mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
  EXPECT_EQ(mode & ENABLE_MOUSE_INPUT, 0u);
  t->SetMouseReporting(true);
  ASSERT_TRUE(GetConsoleMode(in_, &mode));
  EXPECT_NE(mode & ENABLE_MOUSE_INPUT, 0u);
  t->Restore();
  ASSERT_TRUE(GetConsoleMode(in_, &mode));
  EXPECT_EQ(mode, before);
}

TEST_F(WinConsoleOnConsole, PresentWritesTheCodePage437GlyphsAndTheCursorSizes) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  CellGrid grid(t->rows(), t->cols());
  grid.at(2, 0) = Cell{0xC9, 0x13};
  grid.at(2, 1) = Cell{0xA8, 0x13};  // ¿
  grid.at(2, 2) = Cell{0x01, 0x4F};  // ☺: a glyph, never a control code
  grid.at(2, 3) = Cell{0xA4, 0x82};  // ñ on a bright background
  struct ShapeCase {
    int shape;
    DWORD size;
  };
  for (const ShapeCase c : {ShapeCase{1, 12}, {2, 50}, {3, 99}, {4, 66}}) {
    CursorState cursor;
    cursor.row = 5;
    cursor.col = 6 + c.shape;
    cursor.shape = c.shape;
    cursor.visible = true;
    t->Present(grid, Rect{2, 0, 2, 3}, cursor);
    CONSOLE_CURSOR_INFO info{};
    ASSERT_TRUE(GetConsoleCursorInfo(out_, &info));
    EXPECT_TRUE(info.bVisible) << "shape " << c.shape;
    EXPECT_EQ(info.dwSize, c.size) << "shape " << c.shape;
    CONSOLE_SCREEN_BUFFER_INFO sb{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &sb));
    EXPECT_EQ(sb.dwCursorPosition.Y, 5);
    EXPECT_EQ(sb.dwCursorPosition.X, 6 + c.shape);
  }
  for (int col = 0; col < 4; ++col) {
    const CHAR_INFO cell = CellAt(2, col);
    EXPECT_EQ(cell.Char.UnicodeChar, static_cast<WCHAR>(cp437::ToUnicode(grid.at(2, col).ch)))
        << col;
    EXPECT_EQ(cell.Attributes & 0xFF, grid.at(2, col).attr) << col;
  }
  CursorState hidden;
  hidden.shape = 0;
  hidden.visible = false;
  t->Present(grid, Rect{}, hidden);
  CONSOLE_CURSOR_INFO info{};
  ASSERT_TRUE(GetConsoleCursorInfo(out_, &info));
  EXPECT_FALSE(info.bVisible);
}

TEST_F(WinConsoleOnConsole, CellsOfCodePage850ShowItsGlyphsAndReadBackSo) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  CellGrid grid(t->rows(), t->cols());
  // The same byte in either code page, side by side, and a byte whose
  // glyph is a line junction in 437 and a letter in 850.
  grid.at(4, 0) = Cell{0x9B, 0x1F, CodePage::k437};  // ¢
  grid.at(4, 1) = Cell{0x9B, 0x1F, CodePage::k850};  // ø
  grid.at(4, 2) = Cell{0xD1, 0x1F, CodePage::k850};  // Ð
  grid.at(4, 3) = Cell{0xB5, 0x1F, CodePage::k437};  // ╡
  grid.at(4, 4) = Cell{0xB5, 0x1F, CodePage::k850};  // Á
  grid.at(4, 5) = Cell{0xA4, 0x1F, CodePage::k850};  // ñ, at the same byte in both
  t->Present(grid, Rect{4, 0, 4, 5}, CursorState{});
  const wchar_t shown[] = {L'\u00A2', L'\u00F8', L'\u00D0', L'\u2561', L'\u00C1', L'\u00F1'};
  for (int col = 0; col < 6; ++col) {
    EXPECT_EQ(CellAt(4, col).Char.UnicodeChar, static_cast<WCHAR>(shown[col])) << col;
  }
  // Read back, a character 437 has is taken in 437, one only 850 has in 850.
  CellGrid back(t->rows(), t->cols());
  CursorState cursor;
  ASSERT_TRUE(t->ReadBack(&back, &cursor));
  EXPECT_EQ(back.at(4, 0), (Cell{0x9B, 0x1F, CodePage::k437}));
  EXPECT_EQ(back.at(4, 1), (Cell{0x9B, 0x1F, CodePage::k850}));
  EXPECT_EQ(back.at(4, 2), (Cell{0xD1, 0x1F, CodePage::k850}));
  EXPECT_EQ(back.at(4, 3), (Cell{0xB5, 0x1F, CodePage::k437}));
  EXPECT_EQ(back.at(4, 4), (Cell{0xB5, 0x1F, CodePage::k850}));
  EXPECT_EQ(back.at(4, 5), (Cell{0xA4, 0x1F, CodePage::k437}));
}

TEST_F(WinConsoleOnConsole, TypedCharactersBecomeBytesOfTheInputCodePage) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  // ø is not in code page 437: nothing until the input code page is 850.
  Inject({Key(true, 0xDE, L'\u00F8'), Key(true, 0xC0, L'\u00F1')});
  std::vector<int> codes;
  while (std::optional<InputEvent> e = t->Poll(200)) codes.push_back(e->code);
  EXPECT_EQ(codes, (std::vector<int>{0xA4}));
  t->SetInputCodePage(CodePage::k850);
  Inject({Key(true, 0xDE, L'\u00F8'), Key(true, 0xDC, L'\u00D0', SHIFT_PRESSED),
          Key(true, 0xC0, L'\u00F1')});
  codes.clear();
  while (std::optional<InputEvent> e = t->Poll(200)) codes.push_back(e->code);
  EXPECT_EQ(codes, (std::vector<int>{0x9B, 0xD1, 0xA4}));
}

TEST_F(WinConsoleOnConsole, AHiddenCursorStaysAndReappearsWhereItWasLastGiven) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  CellGrid grid(t->rows(), t->cols());
  CursorState shown;
  shown.row = 5;
  shown.col = 6;
  t->Present(grid, Rect{}, shown);
  CursorState hidden;
  hidden.row = 9;
  hidden.col = 20;
  hidden.shape = 0;
  hidden.visible = false;
  t->Present(grid, Rect{}, hidden);
  CONSOLE_SCREEN_BUFFER_INFO sb{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &sb));
  EXPECT_EQ(sb.dwCursorPosition.Y, 5);
  EXPECT_EQ(sb.dwCursorPosition.X, 6);
  t->Restore();
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &sb));
  EXPECT_EQ(sb.dwCursorPosition.Y, 9);
  EXPECT_EQ(sb.dwCursorPosition.X, 20);
  CONSOLE_CURSOR_INFO info{};
  ASSERT_TRUE(GetConsoleCursorInfo(out_, &info));
  EXPECT_TRUE(info.bVisible);
}

TEST_F(WinConsoleOnConsole, PollTakesKeyEventsFromTheConsoleAndMouseOnlyWhileAskedFor) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  Inject({Key(true, VK_MENU, 0, LEFT_ALT_PRESSED), Key(true, VK_F7), Key(false, VK_F7),
          Key(true, 'Q', L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED), Mouse(14, 28, 1),
          Key(true, 0xC0, L'\u00F1')});
  std::vector<int> codes;
  while (std::optional<InputEvent> e = t->Poll(200)) codes.push_back(e->code);
  EXPECT_EQ(codes, (std::vector<int>{key::kF7, '@', 0xA4}));

  t->SetMouseReporting(true);
  Inject({Mouse(14, 28, FROM_LEFT_1ST_BUTTON_PRESSED), Mouse(14, 28, 0)});
  std::optional<InputEvent> press = t->Poll(1000);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(press->code, key::kMouseLeftDown);
  EXPECT_EQ(press->row, 14);
  EXPECT_EQ(press->col, 28);
  std::optional<InputEvent> release = t->Poll(1000);
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->code, key::kMouseLeftUp);

  Inject({Key(true, 'C', L'c', LEFT_ALT_PRESSED)});
  std::optional<InputEvent> cancel = t->Poll(1000);
  ASSERT_TRUE(cancel.has_value());
  EXPECT_EQ(cancel->kind, InputEvent::Kind::kCancel);
  // Nothing waits: a poll with a time-out comes back empty.
  EXPECT_FALSE(t->Poll(50).has_value());
}

TEST_F(WinConsoleOnConsole, ABufferThatShrankAndGrewBackIsRepaintedWhole) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  CellGrid grid(t->rows(), t->cols());
  for (int r = 0; r < t->rows(); ++r) {
    for (int c = 0; c < t->cols(); ++c) grid.at(r, c) = Cell{static_cast<uint8_t>('a' + r), 0x13};
  }
  CursorState hidden;
  hidden.shape = 0;
  hidden.visible = false;
  t->Present(grid, Rect{0, 0, t->rows() - 1, t->cols() - 1}, hidden);
  CONSOLE_SCREEN_BUFFER_INFO start{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &start));
  // Smaller: the cells that fall off are lost.
  SMALL_RECT small{0, 0, 59, 19};
  SetConsoleWindowInfo(out_, TRUE, &small);
  if (!SetConsoleScreenBufferSize(out_, COORD{60, 20})) {
    GTEST_SKIP() << "this console keeps its buffer size";
  }
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resized.Event.WindowBufferSizeEvent.dwSize = COORD{60, 20};
  Inject({resized});
  EXPECT_FALSE(t->Poll(100).has_value());
  // Back to the old size: blank where the buffer grew, until the repaint.
  ASSERT_TRUE(SetConsoleScreenBufferSize(out_, start.dwSize));
  SMALL_RECT whole = start.srWindow;
  SetConsoleWindowInfo(out_, TRUE, &whole);
  resized.Event.WindowBufferSizeEvent.dwSize = start.dwSize;
  Inject({resized});
  EXPECT_FALSE(t->Poll(100).has_value());
  for (const auto& [r, c] :
       {std::pair{24, 79}, std::pair{0, 79}, std::pair{24, 0}, std::pair{19, 59}}) {
    const CHAR_INFO cell = CellAt(r, c);
    EXPECT_EQ(cell.Char.UnicodeChar, static_cast<WCHAR>('a' + r)) << r << "," << c;
    EXPECT_EQ(cell.Attributes & 0xFF, 0x13) << r << "," << c;
  }
}

TEST_F(WinConsoleOnConsole, ClosingTheWindowEndsThePollAsAHangUp) {
  auto t = Open();
  ASSERT_NE(t, nullptr);
  // As the console's thread does: it asks for the end and waits for it.
  std::thread([] { signals::HandleControlEvent(CTRL_CLOSE_EVENT); }).detach();
  std::optional<InputEvent> e = t->Poll(10000);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kHangup);
}

}  // namespace
}  // namespace tabrin::screen
