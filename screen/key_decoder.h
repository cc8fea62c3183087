// KeyDecoder: the bytes a terminal sends for key presses and mouse clicks,
// turned into the console layer's input events. Pure: no I/O, no clock.
//
// Bytes go in through Feed() in whatever pieces read(2) returned; events come
// out of Next(). A byte sequence that may still grow (a lone Esc, the start
// of an escape sequence, part of a UTF-8 character) is held back until more
// bytes settle it or the caller says, with Timeout(), that no more came
// within kEscTimeoutMs. Any byte sequence whatsoever decodes to events or is
// dropped; nothing is held back for ever once Timeout() is called.
//
// What the bytes mean:
//  - Escape sequences of xterm, VTE, tmux/screen, rxvt and the Linux console
//    (see the table in key_decoder.cc) give the key codes of key_codes.h.
//    Shift with a navigation key gives the plain key; Ctrl gives the Ctrl
//    form where one exists (Left, Right, Home, End, PgUp, PgDn:
//    key::CtrlForm, of the rules in key_rules.h shared with the Windows
//    console's keys); Alt+PgUp and Alt+PgDn give Ctrl+PgUp and Ctrl+PgDn;
//    any other modified key is dropped.
//  - Control bytes: Ctrl+letter 1-26 as themselves, CR and LF give Enter
//    (13), Ctrl+\ (0x1C, the terminal's quit key) gives kCancel. Of 0x7F and
//    0x08, the one the terminal's Backspace key sends (see BackspaceByte)
//    gives Backspace (8) and the other Ctrl+Backspace (127). 0x00 and
//    0x1D-0x1F are dropped.
//  - Esc followed in the same burst by another byte is Alt with that key:
//    Alt+C gives kCancel, Alt+D nothing, Alt+1..Alt+9 and Alt+0 the codes of
//    F1..F10; other Alt keys are dropped. A lone Esc gives 27 at Timeout().
//  - Characters: printable ASCII as itself; above 127 as the byte of the
//    character in the input code page, 437 unless set_code_page() says
//    otherwise (UTF-8 and Latin-1 input), or the byte itself (other
//    charsets). A character the code page lacks is dropped, and so are 0xE0
//    and 0xF0, which the console reserves as key prefixes
//    (key::IsTypedByte).
//  - Mouse reports (SGR 1006, and the older X10 form) give kMouse events
//    with the mouse codes of key_codes.h.
//  - Terminal strings are swallowed whole: operating-system commands
//    (ESC ]), device control strings (ESC P), application program commands
//    (ESC _), privacy messages (ESC ^) and SOS strings (ESC X), up to BEL or
//    ESC \. No keyboard sends them; they are replies and pastes. A string
//    also ends, dropped, at CAN or SUB, at an Esc that starts anything but
//    its terminator (that Esc then starts the next key), at Timeout(), or
//    after kMaxSkipped bytes, so an unterminated one never eats the keys
//    that follow it. A control sequence longer than a key's is skipped the
//    same way up to its final byte.
#ifndef TABRIN_SCREEN_KEY_DECODER_H_
#define TABRIN_SCREEN_KEY_DECODER_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "screen/code_page.h"
#include "screen/terminal.h"

namespace tabrin::screen {

// How long a lone Esc waits for the rest of a sequence. Terminals send the
// whole sequence of a key in one write, so even over a slow link its bytes
// arrive within a few milliseconds; a person does not type Esc and the next
// key within 40 ms.
inline constexpr int kEscTimeoutMs = 40;

// The most bytes of one terminal string or over-long control sequence that
// are swallowed; the bytes after them are keys again.
inline constexpr size_t kMaxSkipped = 4096;

// How typed characters above 127 arrive.
enum class InputCharset {
  kUtf8,    // UTF-8: one character, one code page byte (or nothing)
  kLatin1,  // ISO 8859-1: the byte is the code point
  kBytes,   // anything else: bytes 128-255 are taken as code page bytes
};

// The byte the terminal's Backspace key sends (the tty's erase character).
enum class BackspaceByte {
  kDel,    // 0x7F (xterm, VTE, tmux, rxvt, the Linux console): 0x08 is then
           // Ctrl+Backspace, and so is Ctrl+H, which sends the same byte
  kCtrlH,  // 0x08: 0x7F is then Ctrl+Backspace
};

class KeyDecoder {
 public:
  explicit KeyDecoder(InputCharset charset = InputCharset::kUtf8,
                      BackspaceByte backspace = BackspaceByte::kDel);

  // The code page typed characters are mapped into from now on.
  void set_code_page(CodePage page) { code_page_ = page; }

  // Decodes as many whole keys as `bytes`, after what was held back, holds.
  void Feed(std::string_view bytes);

  // No more bytes came within kEscTimeoutMs: whatever is held back is
  // settled now (a lone Esc becomes the Esc key, an incomplete sequence is
  // dropped). Afterwards waiting() is false.
  void Timeout();

  // Bytes are held back, or a terminal string is being swallowed, that only
  // more input or Timeout() can settle.
  bool waiting() const { return !pending_.empty() || skip_ != Skip::kNone; }

  // The next decoded event, oldest first; nothing when none is ready.
  std::optional<InputEvent> Next();
  bool has_event() const { return !events_.empty(); }

 private:
  // What is being swallowed across calls to Feed().
  enum class Skip {
    kNone,
    kString,    // a terminal string, up to BEL or ESC backslash
    kSequence,  // an over-long control sequence, up to its final byte
  };

  // Decodes one key from the front of pending_ (starting at pos_). Returns
  // the number of bytes it took, or 0 when more bytes are needed; with
  // `final`, never 0 while bytes remain.
  size_t DecodeOne(bool final);
  // Swallows bytes of the string or sequence being skipped from pos_;
  // returns how many. Sets skip_ back to kNone where the skip ends.
  size_t SkipBytes(bool final);
  void StartSkip(Skip what);
  size_t DecodeEscape(bool final);
  // ESC [ and what follows, one function per form: the Linux console's
  // function keys (ESC [ [ X), X10 mouse reports (ESC [ M b x y), and the
  // control sequences proper, ESC [ parameters final byte (SGR mouse
  // reports, numbered keys CSI n ~, characters with modifiers CSI c ; m u,
  // and keys with a letter for their final byte).
  size_t DecodeCsi(size_t start, bool alt, bool final);
  size_t DecodeLinuxFunctionKey(size_t start, int mods, bool final);
  size_t DecodeX10Mouse(size_t start, bool final);
  void DecodeControlSequence(std::string_view params, unsigned char final_byte, int mods);
  size_t DecodeSs3(size_t start, bool alt, bool final);
  size_t DecodeMultibyte(size_t start, bool emit, bool final);
  void DecodeAltKey(unsigned char c);
  void DecodeControl(unsigned char c);
  void EmitCharacter(int byte);
  void EmitKey(int code);
  void EmitCancel();
  void Run(bool final);

  InputCharset charset_;
  BackspaceByte backspace_;
  CodePage code_page_ = CodePage::k437;
  std::string pending_;
  size_t pos_ = 0;
  std::deque<InputEvent> events_;
  Skip skip_ = Skip::kNone;
  size_t skipped_ = 0;  // bytes swallowed of the current skip
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_KEY_DECODER_H_
