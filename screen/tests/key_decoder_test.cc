// KeyDecoder: terminal bytes to key codes, for every terminal family it
// knows, with the lone-Esc timeout and sequences split across reads.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen/key_codes.h"

namespace tabrin::screen {
namespace {

using namespace key;  // NOLINT

// Events written as plain numbers: key codes as themselves, mouse events as
// their codes (kMouseFirst-kMouseLast), a cancellation as kCancelled.
constexpr int kCancelled = 100000;

std::vector<int> Drain(KeyDecoder& d) {
  std::vector<int> out;
  while (auto e = d.Next()) {
    out.push_back(e->kind == InputEvent::Kind::kCancel ? kCancelled : e->code);
  }
  return out;
}

std::vector<int> Decode(std::string_view bytes, InputCharset charset = InputCharset::kUtf8,
                        BackspaceByte backspace = BackspaceByte::kDel) {
  KeyDecoder d(charset, backspace);
  d.Feed(bytes);
  d.Timeout();
  return Drain(d);
}

struct Case {
  const char* family;
  std::string_view bytes;
  std::vector<int> events;
};

// std::string_view literals keep embedded NUL bytes.
using namespace std::string_view_literals;

const Case kCases[] = {
    // xterm, normal cursor mode and application mode.
    {"xterm", "\x1b[A", {kUp}},
    {"xterm", "\x1b[B", {kDown}},
    {"xterm", "\x1b[C", {kRight}},
    {"xterm", "\x1b[D", {kLeft}},
    {"xterm", "\x1b[H", {kHome}},
    {"xterm", "\x1b[F", {kEnd}},
    {"xterm", "\x1bOA", {kUp}},
    {"xterm", "\x1bOB", {kDown}},
    {"xterm", "\x1bOC", {kRight}},
    {"xterm", "\x1bOD", {kLeft}},
    {"xterm", "\x1bOH", {kHome}},
    {"xterm", "\x1bOF", {kEnd}},
    {"xterm", "\x1b[E", {kUp}},  // keypad 5 with NumLock off
    {"xterm", "\x1b[2~", {kIns}},
    {"xterm", "\x1b[3~", {kDel}},
    {"xterm", "\x1b[5~", {kPgUp}},
    {"xterm", "\x1b[6~", {kPgDn}},
    {"xterm", "\x1bOP", {kF1}},
    {"xterm", "\x1bOQ", {kF2}},
    {"xterm", "\x1bOR", {kF3}},
    {"xterm", "\x1bOS", {kF4}},
    {"xterm", "\x1b[15~", {kF5}},
    {"xterm", "\x1b[17~", {kF6}},
    {"xterm", "\x1b[18~", {kF7}},
    {"xterm", "\x1b[19~", {kF8}},
    {"xterm", "\x1b[20~", {kF9}},
    {"xterm", "\x1b[21~", {kF10}},
    {"xterm", "\x1b[23~", {kF11}},
    {"xterm", "\x1b[24~", {kF12}},
    {"xterm", "\x1b[Z", {kShiftTab}},
    {"xterm", "\x1b[1;5D", {kCtrlLeft}},
    {"xterm", "\x1b[1;5C", {kCtrlRight}},
    {"xterm", "\x1b[1;5H", {kCtrlHome}},
    {"xterm", "\x1b[1;5F", {kCtrlEnd}},
    {"xterm", "\x1b[5;5~", {kCtrlPgUp}},
    {"xterm", "\x1b[6;5~", {kCtrlPgDn}},
    {"xterm", "\x1b[1;6D", {kCtrlLeft}},  // Ctrl+Shift
    {"xterm", "\x1b[1;2A", {kUp}},        // Shift: the plain key
    {"xterm", "\x1b[1;2H", {kHome}},
    {"xterm", "\x1b[5;2~", {kPgUp}},
    {"xterm", "\x1b[3;2~", {kDel}},
    {"xterm", "\x1b[5;3~", {kCtrlPgUp}},  // Alt+PgUp stands in for Ctrl+PgUp
    {"xterm", "\x1b[6;3~", {kCtrlPgDn}},
    {"xterm", "\x1b[1;5A", {}},         // Ctrl+Up has no code
    {"xterm", "\x1b[1;3D", {}},         // Alt+Left
    {"xterm", "\x1b[1;7D", {}},         // Ctrl+Alt+Left
    {"xterm", "\x1b[18;2~", {}},        // Shift+F7
    {"xterm", "\x1b[19;5~", {}},        // Ctrl+F8
    {"xterm", "\x1b[1;2P", {}},         // Shift+F1
    {"xterm", "\x1b[1;9A", {}},         // Meta+Up
    {"xterm", "\x1b[5D", {kCtrlLeft}},  // older xterm
    {"xterm", "\x1bO5D", {kCtrlLeft}},  // older xterm, SS3 form
    {"xterm", "\x1bOM", {kEnter}},      // application keypad
    {"xterm", "\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
    {"xterm", "\x1b[27;5;127~", {kCtrlBackspace}},  // modifyOtherKeys
    {"xterm", "\x1b[127;5u", {kCtrlBackspace}},     // CSI u
    {"xterm", "\x1b[12;40R", {}},                   // a cursor report
    {"xterm", "\x1b[?1;2c", {}},                    // a device report
    // VTE (gnome-terminal and friends).
    {"vte", "\x1bOH", {kHome}},
    {"vte", "\x1bOF", {kEnd}},
    {"vte", "\x1bOP", {kF1}},
    {"vte", "\x1b[18~", {kF7}},
    {"vte", "\x1b[19~", {kF8}},
    {"vte", "\x1b[1;5D", {kCtrlLeft}},
    {"vte", "\x1b[6;5~", {kCtrlPgDn}},
    // tmux and GNU screen.
    {"tmux", "\x1b[1~", {kHome}},
    {"tmux", "\x1b[4~", {kEnd}},
    {"tmux", "\x1bOP", {kF1}},
    {"tmux", "\x1b[18~", {kF7}},
    {"tmux", "\x1b[19~", {kF8}},
    {"tmux", "\x1b[1;5D", {kCtrlLeft}},
    {"tmux", "\x1b[5;5~", {kCtrlPgUp}},
    {"screen", "\x1bOA", {kUp}},
    {"screen", "\x1b[1~\x1b[4~", {kHome, kEnd}},
    // rxvt and urxvt.
    {"rxvt", "\x1b[7~", {kHome}},
    {"rxvt", "\x1b[8~", {kEnd}},
    {"rxvt", "\x1b[11~", {kF1}},
    {"rxvt", "\x1b[12~", {kF2}},
    {"rxvt", "\x1b[13~", {kF3}},
    {"rxvt", "\x1b[14~", {kF4}},
    {"rxvt", "\x1b[18~", {kF7}},
    {"rxvt", "\x1b[19~", {kF8}},
    {"rxvt", "\x1b[7^", {kCtrlHome}},
    {"rxvt", "\x1b[8^", {kCtrlEnd}},
    {"rxvt", "\x1b[5^", {kCtrlPgUp}},
    {"rxvt", "\x1b[6^", {kCtrlPgDn}},
    {"rxvt", "\x1b[7$", {kHome}},  // Shift+Home
    {"rxvt", "\x1b[6$", {kPgDn}},
    {"rxvt", "\x1b[7@", {kCtrlHome}},  // Ctrl+Shift+Home
    {"rxvt", "\x1b[a", {kUp}},         // Shift+arrows
    {"rxvt", "\x1b[b", {kDown}},
    {"rxvt", "\x1b[c", {kRight}},
    {"rxvt", "\x1b[d", {kLeft}},
    {"rxvt", "\x1bOd", {kCtrlLeft}},
    {"rxvt", "\x1bOc", {kCtrlRight}},
    {"rxvt", "\x1bOa", {}},                // Ctrl+Up
    {"rxvt", "\x1b[2^", {}},               // Ctrl+Ins
    {"rxvt", "\x1b[18^", {}},              // Ctrl+F7
    {"rxvt", "\x1b\x1b[5~", {kCtrlPgUp}},  // Alt+PgUp, Esc-prefixed
    {"rxvt", "\x1b\x1b[6~", {kCtrlPgDn}},
    {"rxvt", "\x1b\x1b[A", {}},  // Alt+Up
    {"rxvt", "\x1b\x1bOd", {}},  // Alt+Ctrl+Left
    // The Linux console.
    {"linux", "\x1b[[A", {kF1}},
    {"linux", "\x1b[[B", {kF2}},
    {"linux", "\x1b[[C", {kF3}},
    {"linux", "\x1b[[D", {kF4}},
    {"linux", "\x1b[[E", {kF5}},
    {"linux", "\x1b[17~", {kF6}},
    {"linux", "\x1b[18~", {kF7}},
    {"linux", "\x1b[19~", {kF8}},
    {"linux", "\x1b[1~", {kHome}},
    {"linux", "\x1b[4~", {kEnd}},
    {"linux", "\x1b[G", {kUp}},  // keypad 5
    {"linux", "\x1b[2~", {kIns}},
    // Control bytes in raw mode.
    {"raw", "\x01", {kHome}},
    {"raw", "\x03", {kPgDn}},      // Ctrl+C is an ordinary key
    {"raw", "\x13", {kLeft}},      // Ctrl+S, no flow control
    {"raw", "\x11", {17}},         // Ctrl+Q
    {"raw", "\x16", {kIns}},       // Ctrl+V
    {"raw", "\x0f", {15}},         // Ctrl+O
    {"raw", "\x1a", {kCtrlLeft}},  // Ctrl+Z
    {"raw", "\x14\x15\x19", {kCtrlT, kCtrlU, kCtrlY}},
    {"raw", "\r", {kEnter}},
    {"raw", "\n", {kEnter}},
    {"raw", "\t", {kTab}},
    {"raw", "\x7f", {kBackspace}},
    {"raw", "\x08", {kCtrlBackspace}},
    {"raw", "\x1c", {kCancelled}},  // Ctrl+\, the break key
    {"raw", "\0"sv, {}},
    {"raw", "\x1d\x1e\x1f", {}},
    // Esc and Alt.
    {"esc", "\x1b", {kEsc}},
    {"esc", "\x1b\x1b", {kEsc, kEsc}},
    {"esc",
     "\x1b"
     "c",
     {kCancelled}},
    {"esc",
     "\x1b"
     "C",
     {kCancelled}},
    {"esc",
     "\x1b"
     "d",
     {}},
    {"esc",
     "\x1b"
     "D",
     {}},
    {"esc",
     "\x1b"
     "1",
     {kF1}},
    {"esc",
     "\x1b"
     "2",
     {kF2}},
    {"esc",
     "\x1b"
     "7",
     {kF7}},
    {"esc",
     "\x1b"
     "8",
     {kF8}},
    {"esc",
     "\x1b"
     "9",
     {kF9}},
    {"esc",
     "\x1b"
     "0",
     {kF10}},
    {"esc", "\x1bx", {}},
    {"esc", "\x1b\x7f", {}},
    {"esc", "\x1b\xc3\xb1", {}},  // Alt+ñ
    {"esc", "\x1b[", {}},         // Alt+[
    {"esc", "\x1bO", {}},         // Alt+O
    // Characters.
    {"text", "aZ ~", {'a', 'Z', ' ', '~'}},
    {"text", "\xc3\xb1", {0xA4}},      // ñ
    {"text", "\xc3\x91", {0xA5}},      // Ñ
    {"text", "\xc2\xbf", {0xA8}},      // ¿
    {"text", "\xc3\xa9", {0x82}},      // é
    {"text", "\xc3\x9f", {0xE1}},      // ß
    {"text", "\xe2\x94\x82", {0xB3}},  // │
    {"text", "\xe2\x82\xac", {}},      // € is not in the code page
    {"text", "\xce\xb1", {}},          // α would be 0xE0
    {"text", "\xe2\x89\xa1", {}},      // ≡ would be 0xF0
    {"text", "\xe2\x98\xba", {}},      // ☺ would be the control byte 0x01
    {"text", "\xe2\x8c\x82", {}},      // ⌂ would be 0x7F
    {"text", "\xf0\x9f\x98\x80", {}},  // an emoji
    {"text", "\xff", {}},
    {"text",
     "\xc3"
     "a",
     {'a'}},                       // cut short
    {"text", "\xe0\x80\xa4", {}},  // overlong
    {"text", "\x80\x80x", {'x'}},  // stray continuation bytes
    {"text", "\xc3", {}},          // incomplete at the time-out
    // Mouse reports.
    {"mouse", "\x1b[<0;10;5M", {kMouseLeftDown}},
    {"mouse", "\x1b[<0;10;5m", {kMouseLeftUp}},
    {"mouse", "\x1b[<2;1;1M", {kMouseRightDown}},
    {"mouse", "\x1b[<64;1;1M", {kMouseWheel}},
    {"mouse", "\x1b[<35;3;3M", {kMouseMove}},
    {"mouse", "\x1b[<0;1M", {}},
    {"mouse", "\x1b[M !!", {kMouseLeftDown}},  // X10
    // Bursts and broken input.
    {"burst", "ab\x1b[Ac\x1b[19~", {'a', 'b', kUp, 'c', kF8}},
    {"burst", "\x1b[1;5\x01", {kHome}},  // a control byte ends a broken sequence
    {"burst", "\x1b[\x1b[B", {kDown}},
    {"burst", "\x1b\x1b\x1b[B", {kEsc}},  // Esc, then Alt+Down
    {"burst", "\x1b[1;2;3;4;5A", {}},
    {"burst", "\x1b[1:5D", {}},
    {"burst", "\x1b[99999999999~", {}},
    {"burst", "\x1b[[\x01", {kHome}},
    // Terminal strings are swallowed whole, whatever their terminator.
    {"string",
     "\x1b]0;title\x07"
     "a",
     {'a'}},  // a title reply ended by BEL
    {"string",
     "\x1b]11;rgb:0000/0000/0000\x1b\\"
     "x",
     {'x'}},                                            // a colour reply ended by ST
    {"string", "\x1bP1$r2;1m\x1b\\\x1b[B", {kDown}},    // DCS
    {"string", "\x1b_Gi=1;OK\x1b\\z", {'z'}},           // APC
    {"string", "\x1b^private\x1b\\z", {'z'}},           // PM
    {"string", "\x1bXstart of string\x1b\\z", {'z'}},   // SOS
    {"string", "\x1b]2;\xc3\xb1\x01\x1c\x07z", {'z'}},  // characters and controls inside
    {"string", "\x1b]0;cut\x1b[A", {kUp}},              // an Esc ends it: the key is kept
    {"string", "\x1b]0;cut\x18z", {'z'}},               // CAN abandons it
    {"string", "\x1b]0;cut\x1b", {kEsc}},               // a lone Esc after it
    {"string", "\x1b]0;never ended", {}},
    {"string", "\x1b\x1b]0;t\x07z", {kEsc, 'z'}},
    // Control sequences longer than any key's are skipped to their final
    // byte.
    {"long", "\x1b[0000000000000000000000000000000000000000Az", {'z'}},
    {"long", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1~z", {'z'}},
    {"long", "\x1bO0000000000000000000000000000000000000000Pz", {'z'}},
    {"long", "\x1b[0000000000000000000000000000000000000000\x01", {kHome}},
};

TEST(KeyDecoderTest, EverySequenceGivesItsCode) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Decode(c.bytes), c.events)
        << c.family << " " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoderTest, SplittingTheBytesAnywhereChangesNothing) {
  for (const Case& c : kCases) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      d.Feed(c.bytes.substr(0, cut));
      d.Feed(c.bytes.substr(cut));
      d.Timeout();
      EXPECT_EQ(Drain(d), c.events) << c.family << " cut at " << cut << " of "
                                    << testing::PrintToString(std::string(c.bytes));
    }
    KeyDecoder d;  // one byte at a time
    for (char b : c.bytes) d.Feed(std::string_view(&b, 1));
    d.Timeout();
    EXPECT_EQ(Drain(d), c.events) << c.family << " byte by byte";
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_FALSE(d.has_event());
  EXPECT_TRUE(d.waiting());
  d.Timeout();
  EXPECT_FALSE(d.waiting());
  EXPECT_EQ(Drain(d), std::vector<int>{kEsc});
}

TEST(KeyDecoderTest, KeyBeforeTheTimeoutMakesEscAlt) {
  KeyDecoder d;
  d.Feed("\x1b");
  d.Feed("c");
  EXPECT_EQ(Drain(d), std::vector<int>{kCancelled});
  d.Feed("\x1b");
  d.Feed("[");
  d.Feed("19~");
  EXPECT_EQ(Drain(d), std::vector<int>{kF8});
  EXPECT_FALSE(d.waiting());
}

TEST(KeyDecoderTest, KeyAfterTheTimeoutIsAKeyOfItsOwn) {
  KeyDecoder d;
  d.Feed("\x1b");
  d.Timeout();
  d.Feed("c");
  EXPECT_EQ(Drain(d), (std::vector<int>{kEsc, 'c'}));
}

TEST(KeyDecoderTest, IncompleteSequencesWaitThenDrop) {
  for (std::string_view partial :
       {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1b[<0;1", "\x1b\x1b[", "\xe2\x94", "\x1b[M !"}) {
    KeyDecoder d;
    d.Feed(partial);
    EXPECT_TRUE(d.waiting()) << testing::PrintToString(std::string(partial));
    EXPECT_FALSE(d.has_event());
    d.Timeout();
    EXPECT_FALSE(d.waiting());
    d.Feed("q");
    EXPECT_EQ(Drain(d), std::vector<int>{'q'}) << testing::PrintToString(std::string(partial));
  }
}

TEST(KeyDecoderTest, EndlessParametersAreSkippedNotKept) {
  KeyDecoder d;
  d.Feed("\x1b[");
  for (int i = 0; i < 1000; ++i) d.Feed("1;");
  d.Feed("A");
  d.Feed("q");
  // The runaway sequence is skipped to its final byte without being typed.
  EXPECT_FALSE(d.waiting());
  EXPECT_EQ(Drain(d), std::vector<int>{'q'});
}

TEST(KeyDecoderTest, UnterminatedStringEndsAtTheTimeout) {
  for (std::string_view start : {"\x1b]0;title", "\x1bP1$r", "\x1b_G", "\x1b^", "\x1bX"}) {
    KeyDecoder d;
    d.Feed(start);
    d.Feed("more of it");
    EXPECT_TRUE(d.waiting()) << testing::PrintToString(std::string(start));
    EXPECT_FALSE(d.has_event());
    d.Timeout();
    EXPECT_FALSE(d.waiting());
    d.Feed("q");
    EXPECT_EQ(Drain(d), std::vector<int>{'q'}) << testing::PrintToString(std::string(start));
  }
}

TEST(KeyDecoderTest, EndlessStringEndsAtTheLengthLimit) {
  KeyDecoder d;
  d.Feed("\x1b]");
  // Swallowed without being held: the decoder's buffer stays empty.
  d.Feed(std::string(kMaxSkipped - 1, 'A'));
  EXPECT_TRUE(d.waiting());
  EXPECT_FALSE(d.has_event());
  d.Feed("A");
  EXPECT_FALSE(d.waiting());
  d.Feed("q");
  EXPECT_EQ(Drain(d), std::vector<int>{'q'});
}

TEST(KeyDecoderTest, MouseReportGivesTheCellUnderThePointer) {
  KeyDecoder d;
  d.Feed("\x1b[<0;10;5M");
  auto e = d.Next();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(e->code, kMouseLeftDown);
  EXPECT_EQ(e->row, 4);
  EXPECT_EQ(e->col, 9);
  d.Feed("\x1b[M \x2a\x3a");  // X10: column 10, row 26
  e = d.Next();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->row, 25);
  EXPECT_EQ(e->col, 9);
}

TEST(KeyDecoderTest, BackspaceByteFollowsTheTerminal) {
  EXPECT_EQ(Decode("\x7f\x08", InputCharset::kUtf8, BackspaceByte::kDel),
            (std::vector<int>{kBackspace, kCtrlBackspace}));
  EXPECT_EQ(Decode("\x7f\x08", InputCharset::kUtf8, BackspaceByte::kCtrlH),
            (std::vector<int>{kCtrlBackspace, kBackspace}));
}

TEST(KeyDecoderTest, EightBitCharsets) {
  // Latin-1: the byte is the code point, mapped into the code page.
  EXPECT_EQ(Decode("\xf1\xbf\xe9", InputCharset::kLatin1), (std::vector<int>{0xA4, 0xA8, 0x82}));
  EXPECT_EQ(Decode("\xa4\x80", InputCharset::kLatin1), std::vector<int>{});  // ¤, C1
  // Unknown charset: bytes pass as code page bytes, but for the two
  // prefixes of special keys.
  EXPECT_EQ(Decode("\xa4\xe0\xf0\xff", InputCharset::kBytes), (std::vector<int>{0xA4, 0xFF}));
}

std::vector<int> DecodeIn(CodePage page, std::string_view bytes,
                          InputCharset charset = InputCharset::kUtf8) {
  KeyDecoder d(charset);
  d.set_code_page(page);
  d.Feed(bytes);
  d.Timeout();
  return Drain(d);
}

TEST(KeyDecoderTest, TypedCharactersBecomeBytesOfTheInputCodePage) {
  // ø Ð ð ¢ ñ in code page 850, and the same characters in 437, which has
  // no ø, Ð or ð.
  const std::string_view typed = "\xc3\xb8\xc3\x90\xc3\xb0\xc2\xa2\xc3\xb1";
  EXPECT_EQ(DecodeIn(CodePage::k850, typed), (std::vector<int>{0x9B, 0xD1, 0xD0, 0xBD, 0xA4}));
  EXPECT_EQ(DecodeIn(CodePage::k437, typed), (std::vector<int>{0x9B, 0xA4}));
  EXPECT_EQ(DecodeIn(CodePage::k850, "\xf8\xd0\xb6", InputCharset::kLatin1),
            (std::vector<int>{0x9B, 0xD1, 0xF4}));  // ø Ð ¶
  // Ó is 0xE0 in code page 850, one of the two reserved key prefixes.
  EXPECT_EQ(DecodeIn(CodePage::k850, "\xc3\x93"), std::vector<int>{});
}

}  // namespace
}  // namespace tabrin::screen
