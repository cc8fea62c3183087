#include "screen/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "screen/code_page.h"
#include "screen/key_codes.h"
#include "screen/key_rules.h"

namespace tabrin::screen {
namespace {

constexpr unsigned char kEscByte = 0x1B;
// Longest run of parameter bytes taken as one sequence; anything longer is
// not from a keyboard and is skipped to its final byte without being held,
// so that the buffer cannot grow without bound.
constexpr size_t kMaxSequence = 32;
// Largest number read from a parameter (mouse coordinates and key numbers
// are far below it).
constexpr int kMaxParameter = 99999;

// How a key combines with Shift, Alt and Ctrl.
enum class Group {
  kNav,       // cursor and editing keys: Shift is ignored, Ctrl and Alt map
  kFunction,  // F1-F12: only unmodified
  kOther,     // everything else: unmodified or with Shift
};

struct Sequence {
  std::string_view bytes;  // with modifiers stripped, see Decode*()
  int code;                // key::kNone: known, and dropped
  Group group;
};

using namespace key;  // NOLINT: the table reads better with bare key names

// Every sequence the decoder knows, without modifier parameters. A sequence
// with modifiers (CSI 1;5D, CSI 5;5~, rxvt's CSI 5^) is looked up here in
// its plain form and the modifiers applied by ApplyModifiers().
constexpr Sequence kSequences[] = {
    // xterm, VTE (gnome-terminal and friends), tmux and screen with xterm
    // keys, and most emulators since: the cursor keys as CSI letters in
    // normal mode and SS3 letters in application mode, keypad 5 (NumLock
    // off) as E, VT220 CSI n ~ for the editing block and F5-F12, SS3 P-S for
    // F1-F4 (CSI 1;m P-S when modified).
    {"\x1b[A", kUp, Group::kNav},
    {"\x1b[B", kDown, Group::kNav},
    {"\x1b[C", kRight, Group::kNav},
    {"\x1b[D", kLeft, Group::kNav},
    {"\x1b[H", kHome, Group::kNav},
    {"\x1b[F", kEnd, Group::kNav},
    {"\x1b[E", kUp, Group::kNav},
    {"\x1bOA", kUp, Group::kNav},
    {"\x1bOB", kDown, Group::kNav},
    {"\x1bOC", kRight, Group::kNav},
    {"\x1bOD", kLeft, Group::kNav},
    {"\x1bOH", kHome, Group::kNav},
    {"\x1bOF", kEnd, Group::kNav},
    {"\x1bOE", kUp, Group::kNav},
    {"\x1b[2~", kIns, Group::kNav},
    {"\x1b[3~", kDel, Group::kNav},
    {"\x1b[5~", kPgUp, Group::kNav},
    {"\x1b[6~", kPgDn, Group::kNav},
    {"\x1bOP", kF1, Group::kFunction},
    {"\x1bOQ", kF2, Group::kFunction},
    {"\x1bOR", kF3, Group::kFunction},
    {"\x1bOS", kF4, Group::kFunction},
    {"\x1b[P", kF1, Group::kFunction},
    {"\x1b[Q", kF2, Group::kFunction},
    {"\x1b[R", kF3, Group::kFunction},
    {"\x1b[S", kF4, Group::kFunction},
    {"\x1b[15~", kF5, Group::kFunction},
    {"\x1b[17~", kF6, Group::kFunction},
    {"\x1b[18~", kF7, Group::kFunction},
    {"\x1b[19~", kF8, Group::kFunction},
    {"\x1b[20~", kF9, Group::kFunction},
    {"\x1b[21~", kF10, Group::kFunction},
    {"\x1b[23~", kF11, Group::kFunction},
    {"\x1b[24~", kF12, Group::kFunction},
    {"\x1b[Z", kShiftTab, Group::kOther},
    // The keypad in application mode (DECKPAM), which a previous program may
    // have left on: SS3 with one letter per key.
    {"\x1bOM", kEnter, Group::kOther},
    {"\x1bOX", '=', Group::kOther},
    {"\x1bOj", '*', Group::kOther},
    {"\x1bOk", '+', Group::kOther},
    {"\x1bOl", ',', Group::kOther},
    {"\x1bOm", '-', Group::kOther},
    {"\x1bOn", '.', Group::kOther},
    {"\x1bOo", '/', Group::kOther},
    {"\x1bOp", '0', Group::kOther},
    {"\x1bOq", '1', Group::kOther},
    {"\x1bOr", '2', Group::kOther},
    {"\x1bOs", '3', Group::kOther},
    {"\x1bOt", '4', Group::kOther},
    {"\x1bOu", '5', Group::kOther},
    {"\x1bOv", '6', Group::kOther},
    {"\x1bOw", '7', Group::kOther},
    {"\x1bOx", '8', Group::kOther},
    {"\x1bOy", '9', Group::kOther},
    // tmux and GNU screen (TERM=screen*, tmux*), the Linux console, PuTTY:
    // Home and End as VT220 Find and Select, CSI 1 ~ and CSI 4 ~.
    {"\x1b[1~", kHome, Group::kNav},
    {"\x1b[4~", kEnd, Group::kNav},
    // rxvt and urxvt: Home and End as CSI 7 ~ and CSI 8 ~, F1-F4 as
    // CSI 11 ~ - CSI 14 ~ (also old xterm and PuTTY). A final "^" in place
    // of "~" means Ctrl, "$" Shift, "@" Ctrl+Shift. Shift+arrows are CSI a-d,
    // Ctrl+arrows SS3 a-d.
    {"\x1b[7~", kHome, Group::kNav},
    {"\x1b[8~", kEnd, Group::kNav},
    {"\x1b[11~", kF1, Group::kFunction},
    {"\x1b[12~", kF2, Group::kFunction},
    {"\x1b[13~", kF3, Group::kFunction},
    {"\x1b[14~", kF4, Group::kFunction},
    {"\x1b[a", kUp, Group::kNav},
    {"\x1b[b", kDown, Group::kNav},
    {"\x1b[c", kRight, Group::kNav},
    {"\x1b[d", kLeft, Group::kNav},
    {"\x1bOa", kNone, Group::kOther},  // Ctrl+Up: no code of its own
    {"\x1bOb", kNone, Group::kOther},  // Ctrl+Down
    {"\x1bOc", kCtrlRight, Group::kOther},
    {"\x1bOd", kCtrlLeft, Group::kOther},
    // The Linux console: F1-F5 as CSI [ A - CSI [ E, keypad 5 as CSI G.
    // Its Ctrl+arrows send the plain arrows.
    {"\x1b[[A", kF1, Group::kFunction},
    {"\x1b[[B", kF2, Group::kFunction},
    {"\x1b[[C", kF3, Group::kFunction},
    {"\x1b[[D", kF4, Group::kFunction},
    {"\x1b[[E", kF5, Group::kFunction},
    {"\x1b[G", kUp, Group::kNav},
};

const Sequence* Lookup(std::string_view bytes) {
  static const auto sorted = [] {
    std::array<const Sequence*, std::size(kSequences)> s{};
    for (size_t i = 0; i < s.size(); ++i) s[i] = &kSequences[i];
    std::sort(s.begin(), s.end(),
              [](const Sequence* a, const Sequence* b) { return a->bytes < b->bytes; });
    return s;
  }();
  auto it = std::lower_bound(sorted.begin(), sorted.end(), bytes,
                             [](const Sequence* s, std::string_view b) { return s->bytes < b; });
  if (it == sorted.end() || (*it)->bytes != bytes) return nullptr;
  return *it;
}

// Modifier bits as xterm counts them: its parameter is 1 + these.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// Alt+PgUp and Alt+PgDn stand in for Ctrl+PgUp and Ctrl+PgDn, which many
// terminals keep for switching their own tabs.
int AltForm(int code) {
  switch (code) {
    case kPgUp:
      return kCtrlPgUp;
    case kPgDn:
      return kCtrlPgDn;
    default:
      return kNone;
  }
}

int ApplyModifiers(const Sequence& s, int mods) {
  if (s.code == kNone || (mods & ~(kShift | kAlt | kCtrl)) != 0) return kNone;
  switch (s.group) {
    case Group::kNav:
      if (mods & kCtrl) return (mods & kAlt) ? kNone : CtrlForm(s.code);
      if (mods & kAlt) return AltForm(s.code);
      return s.code;
    case Group::kFunction:
      return mods == 0 ? s.code : kNone;
    case Group::kOther:
      return (mods & ~kShift) == 0 ? s.code : kNone;
  }
  return kNone;
}

// An xterm modifier parameter (1 + bits; 0 or 1 for none) as bits.
int ModifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// The numeric parameters of a CSI sequence, "" giving 0. False when a
// parameter is not a plain number (sub-parameters, private markers).
struct Parameters {
  std::array<int, 4> values{};
  int count = 0;
};
bool ParseParameters(std::string_view text, Parameters* out) {
  *out = Parameters{};
  if (text.empty()) return true;
  int value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min(kMaxParameter, value * 10 + (c - '0'));
    } else if (c == ';') {
      if (out->count == static_cast<int>(out->values.size()) - 1) return false;
      out->values[out->count++] = value;
      value = 0;
    } else {
      return false;
    }
  }
  out->values[out->count++] = value;
  return true;
}

int DigitAltCode(unsigned char c) {
  // Alt+1..Alt+9 and Alt+0 stand in for F1..F10, which terminals and window
  // managers often take for themselves.
  if (c == '1') return kF1;
  if (c == '0') return kF10;
  return kF2 - (c - '2');  // '2' is F2 (-1) ... '9' is F9 (-8)
}

InputEvent Mouse(int code, int x, int y) {
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.code = code;
  e.col = std::max(0, x - 1);
  e.row = std::max(0, y - 1);
  return e;
}

// The button byte of a mouse report (SGR and X10 share its layout: low two
// bits the button, 32 motion, 64 wheel) as an event code.
int MouseCode(int button, bool release) {
  if (button & 64) return kMouseWheel;
  if (button & 32) return kMouseMove;
  switch (button & 3) {
    case 0:
      return release ? kMouseLeftUp : kMouseLeftDown;
    case 1:
      return kMouseMiddle;
    case 2:
      return release ? kMouseRightUp : kMouseRightDown;
    default:
      return kMouseLeftUp;  // X10 reports every release as button 3
  }
}

// The key of the plain sequence `bytes` (a form of kSequences) with the
// modifier bits `mods`, or kNone.
int KeyOf(std::string_view bytes, int mods) {
  const Sequence* s = Lookup(bytes);
  return s != nullptr ? ApplyModifiers(*s, mods) : kNone;
}

// A character with modifiers, as xterm's modifyOtherKeys (CSI 27 ; m ; c ~)
// and CSI u (fixterms, kitty: CSI c ; m u) report it, should a terminal send
// them: only Ctrl+Backspace has a code that the plain bytes cannot give.
int ModifiedCharacterKey(int character, int modifier) {
  const bool backspace = character == 0x7F || character == 0x08;
  return backspace && (ModifierBits(modifier) & kCtrl) ? kCtrlBackspace : kNone;
}

// An SGR mouse report, CSI < b ; x ; y M (a press or a move) or m (a
// release); `params` follow the "<".
std::optional<InputEvent> SgrMouse(std::string_view params, unsigned char final_byte) {
  Parameters p;
  if ((final_byte != 'M' && final_byte != 'm') || !ParseParameters(params, &p) || p.count != 3) {
    return std::nullopt;
  }
  return Mouse(MouseCode(p.values[0], final_byte == 'm'), p.values[1], p.values[2]);
}

// The VT220 editing block and F5-F12, CSI n ~, with xterm's modifier
// (CSI n ; m ~) or rxvt's final byte for one: "^" Ctrl, "$" Shift, "@"
// Ctrl+Shift. CSI 27 ; m ; c ~ is modifyOtherKeys.
int NumberKey(const Parameters& p, unsigned char final_byte, int mods) {
  if (p.count == 0) return kNone;
  if (final_byte == '~' && p.values[0] == 27 && p.count == 3) {
    return ModifiedCharacterKey(p.values[2], p.values[1]);
  }
  if (p.count > 2) return kNone;
  if (final_byte == '~' && p.count == 2) mods |= ModifierBits(p.values[1]);
  if (final_byte == '^') mods |= kCtrl;
  if (final_byte == '$') mods |= kShift;
  if (final_byte == '@') mods |= kCtrl | kShift;
  return KeyOf("\x1b[" + std::to_string(p.values[0]) + "~", mods);
}

// A key whose sequence ends in a letter (the cursor keys, Home, End, F1-F4,
// Shift+Tab), modified as CSI 1 ; m X (xterm) or CSI m X (older xterm).
int LetterKey(const Parameters& p, unsigned char final_byte, int mods) {
  if (final_byte < 0x40 || final_byte > 0x7E) return kNone;
  if (p.count == 2) {
    if (p.values[0] > 1) return kNone;
    mods |= ModifierBits(p.values[1]);
  } else if (p.count == 1) {
    mods |= ModifierBits(p.values[0]);
  } else if (p.count > 2) {
    return kNone;
  }
  const char seq[] = {'\x1b', '[', static_cast<char>(final_byte)};
  return KeyOf(std::string_view(seq, sizeof seq), mods);
}

}  // namespace

KeyDecoder::KeyDecoder(InputCharset charset, BackspaceByte backspace)
    : charset_(charset), backspace_(backspace) {}

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Run(false);
}

void KeyDecoder::Timeout() { Run(true); }

std::optional<InputEvent> KeyDecoder::Next() {
  if (events_.empty()) return std::nullopt;
  InputEvent e = events_.front();
  events_.pop_front();
  return e;
}

void KeyDecoder::Run(bool final) {
  while (pos_ < pending_.size()) {
    if (skip_ != Skip::kNone) {
      pos_ += SkipBytes(final);
      if (skip_ != Skip::kNone) break;  // all swallowed, or an Esc held back
      continue;
    }
    const size_t used = DecodeOne(final);
    if (used == 0) break;
    pos_ += used;
  }
  // Silence ends whatever was being swallowed: the keys typed after an
  // unterminated string are keys again.
  if (final) skip_ = Skip::kNone;
  if (pos_ == pending_.size()) {
    pending_.clear();
    pos_ = 0;
  } else if (pos_ > 0) {
    pending_.erase(0, pos_);
    pos_ = 0;
  }
}

void KeyDecoder::EmitKey(int code) {
  if (code == key::kNone) return;
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.code = code;
  events_.push_back(e);
}

void KeyDecoder::EmitCancel() {
  InputEvent e;
  e.kind = InputEvent::Kind::kCancel;
  events_.push_back(e);
}

void KeyDecoder::EmitCharacter(int byte) {
  if (IsTypedByte(byte)) EmitKey(byte);
}

void KeyDecoder::StartSkip(Skip what) {
  skip_ = what;
  skipped_ = 0;
}

size_t KeyDecoder::SkipBytes(bool final) {
  const size_t n = pending_.size() - pos_;
  auto end = [this](size_t used) {
    skip_ = Skip::kNone;
    return used;
  };
  for (size_t i = 0; i < n; ++i) {
    if (skipped_ + i >= kMaxSkipped) return end(i);
    const auto c = static_cast<unsigned char>(pending_[pos_ + i]);
    if (skip_ == Skip::kSequence) {
      if (c >= 0x20 && c <= 0x3F) continue;           // parameters and intermediates
      if (c >= 0x40 && c <= 0x7E) return end(i + 1);  // the final byte
      return end(i);  // cannot be inside a sequence: a key of its own
    }
    if (c == 0x07) return end(i + 1);               // BEL
    if (c == 0x18 || c == 0x1A) return end(i + 1);  // CAN and SUB abandon a string
    if (c == kEscByte) {
      if (i + 1 < n) {
        if (pending_[pos_ + i + 1] == '\\') return end(i + 2);  // ST
        return end(i);                                          // the next key begins here
      }
      if (final) return end(i);  // a lone Esc after the string is the Esc key
      skipped_ += i;
      return i;  // hold the Esc until the byte after it settles it
    }
  }
  skipped_ += n;
  if (skipped_ >= kMaxSkipped) skip_ = Skip::kNone;
  return n;
}

size_t KeyDecoder::DecodeOne(bool final) {
  const auto c = static_cast<unsigned char>(pending_[pos_]);
  if (c == kEscByte) return DecodeEscape(final);
  if (c < 0x20 || c == 0x7F) {
    DecodeControl(c);
    return 1;
  }
  if (c < 0x80) {
    EmitKey(c);
    return 1;
  }
  switch (charset_) {
    case InputCharset::kUtf8:
      return DecodeMultibyte(0, true, final);
    case InputCharset::kLatin1:
      EmitCharacter(FromUnicode(code_page_, c));
      return 1;
    case InputCharset::kBytes:
      EmitCharacter(c);
      return 1;
  }
  return 1;
}

void KeyDecoder::DecodeControl(unsigned char c) {
  switch (c) {
    case 0x1C:
      EmitCancel();
      return;  // Ctrl+\, the terminal's quit key
    case '\r':
    case '\n':
      EmitKey(key::kEnter);
      return;
    case 0x7F:
      EmitKey(backspace_ == BackspaceByte::kDel ? key::kBackspace : key::kCtrlBackspace);
      return;
    case 0x08:
      EmitKey(backspace_ == BackspaceByte::kDel ? key::kCtrlBackspace : key::kBackspace);
      return;
    default:
      if (c >= CtrlLetter('A') && c <= CtrlLetter('Z')) EmitKey(c);
      return;  // Ctrl+@ and Ctrl+] ^ _ have no code
  }
}

size_t KeyDecoder::DecodeEscape(bool final) {
  const size_t n = pending_.size() - pos_;
  if (n == 1) {
    if (!final) return 0;
    EmitKey(key::kEsc);
    return 1;
  }
  const auto c = static_cast<unsigned char>(pending_[pos_ + 1]);
  if (c == '[') return DecodeCsi(2, false, final);
  if (c == 'O') return DecodeSs3(2, false, final);
  if (c == kEscByte) {
    // Esc Esc [ ... is Alt with a special key (rxvt, the Linux console);
    // otherwise the first Esc stands alone.
    if (n == 2 && !final) return 0;
    if (n > 2) {
      const auto d = static_cast<unsigned char>(pending_[pos_ + 2]);
      if (d == '[') return DecodeCsi(3, true, final);
      if (d == 'O') return DecodeSs3(3, true, final);
    }
    EmitKey(key::kEsc);
    return 1;
  }
  if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
    // OSC, DCS, APC, PM and SOS: terminal strings, never keys (the Alt keys
    // with these bytes are dropped anyway).
    StartSkip(Skip::kString);
    return 2;
  }
  if (c >= 0x80 && charset_ == InputCharset::kUtf8) {
    return DecodeMultibyte(1, false, final);  // Alt with a non-ASCII character
  }
  DecodeAltKey(c);
  return 2;
}

void KeyDecoder::DecodeAltKey(unsigned char c) {
  if (c == 'c' || c == 'C') {
    EmitCancel();
  } else if (c >= '0' && c <= '9') {
    EmitKey(DigitAltCode(c));
  }
  // Alt+D is swallowed, like every other Alt key.
}

// `start` is the offset from pos_ of the first byte after "ESC [".
size_t KeyDecoder::DecodeCsi(size_t start, bool alt, bool final) {
  const size_t n = pending_.size() - pos_;
  if (start >= n) return final ? n : 0;  // Alt+[ so far
  const int mods = alt ? kAlt : 0;
  // Two forms do not follow the layout of a control sequence.
  if (pending_[pos_ + start] == '[') return DecodeLinuxFunctionKey(start + 1, mods, final);
  if (pending_[pos_ + start] == 'M') return DecodeX10Mouse(start + 1, final);

  size_t i = start;
  for (;; ++i) {
    if (i - start > kMaxSequence) {  // no keyboard sends this: skip it
      StartSkip(Skip::kSequence);
      return i;
    }
    if (i >= n) return final ? n : 0;
    const auto c = static_cast<unsigned char>(pending_[pos_ + i]);
    if (c == '$') break;                   // rxvt's Shift mark ends the sequence
    if (c >= 0x20 && c <= 0x3F) continue;  // parameters and intermediates
    if (c >= 0x40 && c <= 0x7E) break;
    return i;  // a byte that cannot be inside a sequence: resync there
  }
  DecodeControlSequence(std::string_view(pending_.data() + pos_ + start, i - start),
                        static_cast<unsigned char>(pending_[pos_ + i]), mods);
  return i + 1;
}

void KeyDecoder::DecodeControlSequence(std::string_view params, unsigned char final_byte,
                                       int mods) {
  if (!params.empty() && params[0] == '<') {
    if (std::optional<InputEvent> e = SgrMouse(params.substr(1), final_byte)) {
      events_.push_back(*e);
    }
    return;
  }
  Parameters p;
  if (!ParseParameters(params, &p)) return;  // replies, private modes
  switch (final_byte) {
    case '~':
    case '^':
    case '$':
    case '@':
      EmitKey(NumberKey(p, final_byte, mods));
      return;
    case 'u':
      if (p.count == 2) EmitKey(ModifiedCharacterKey(p.values[0], p.values[1]));
      return;
    default:
      EmitKey(LetterKey(p, final_byte, mods));
      return;
  }
}

// `start` is the offset from pos_ of the first byte after "ESC [ [".
size_t KeyDecoder::DecodeLinuxFunctionKey(size_t start, int mods, bool final) {
  const size_t n = pending_.size() - pos_;
  if (start >= n) return final ? n : 0;
  const auto f = static_cast<unsigned char>(pending_[pos_ + start]);
  if (f < 0x40 || f > 0x7E) return start;  // not a sequence: resync at f
  const char seq[] = {'\x1b', '[', '[', static_cast<char>(f)};
  EmitKey(KeyOf(std::string_view(seq, sizeof seq), mods));
  return start + 1;
}

// `start` is the offset from pos_ of the first byte after "ESC [ M": the
// button, the column and the row, each as 32 + its value.
size_t KeyDecoder::DecodeX10Mouse(size_t start, bool final) {
  const size_t n = pending_.size() - pos_;
  if (start + 3 > n) return final ? n : 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(pending_[pos_ + i]); };
  const int button = at(start) - 32;
  events_.push_back(Mouse(MouseCode(button, false), at(start + 1) - 32, at(start + 2) - 32));
  return start + 3;
}

// `start` is the offset from pos_ of the first byte after "ESC O".
size_t KeyDecoder::DecodeSs3(size_t start, bool alt, bool final) {
  const size_t n = pending_.size() - pos_;
  size_t i = start;
  int parameter = 0;  // old xterm: ESC O 5 D for Ctrl+Left
  for (;; ++i) {
    if (i - start > kMaxSequence) {
      StartSkip(Skip::kSequence);
      return i;
    }
    if (i >= n) return final ? n : 0;
    const auto c = static_cast<unsigned char>(pending_[pos_ + i]);
    if (c >= '0' && c <= '9') {
      parameter = std::min(kMaxParameter, parameter * 10 + (c - '0'));
      continue;
    }
    if (c == ';') {
      parameter = 0;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) break;
    return i;
  }
  const char seq[] = {'\x1b', 'O', pending_[pos_ + i]};
  if (const Sequence* s = Lookup(std::string_view(seq, sizeof seq))) {
    EmitKey(ApplyModifiers(*s, ModifierBits(parameter) | (alt ? kAlt : 0)));
  }
  return i + 1;
}

// A UTF-8 character starting at offset `start` from pos_. Returns the bytes
// used (offset included), or 0 when the character is not complete yet.
// Malformed bytes are dropped one run at a time.
size_t KeyDecoder::DecodeMultibyte(size_t start, bool emit, bool final) {
  const size_t n = pending_.size() - pos_;
  auto at = [&](size_t i) { return static_cast<unsigned char>(pending_[pos_ + i]); };
  const unsigned char lead = at(start);
  size_t length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return start + 1;  // a stray continuation byte or an invalid lead
  }
  for (size_t k = 1; k < length; ++k) {
    if (start + k >= n) return final ? n : 0;
    const unsigned char c = at(start + k);
    if ((c & 0xC0) != 0x80) return start + k;  // cut short: resync at c
    cp = (cp << 6) | (c & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (emit && !overlong && cp <= 0x10FFFF) EmitCharacter(FromUnicode(code_page_, cp));
  return start + length;
}

}  // namespace tabrin::screen
