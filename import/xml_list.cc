// FIDE's XML lists:
//
//   <playerslist>
//    <player><fideid>6502938</fideid><name>Acevedo Mendez, Lisseth</name>
//     <country>ISL</country><sex>F</sex><title>WIM</title><w_title>WIM</w_title>
//     <o_title></o_title><foa_title></foa_title><rating>1795</rating><games>0</games>
//     <k>20</k><rapid_rating>1767</rapid_rating><rapid_games>14</rapid_games>
//     <rapid_k>20</rapid_k><blitz_rating>1740</blitz_rating><blitz_games>0</blitz_games>
//     <blitz_k>20</blitz_k><birthday>1993</birthday><flag>w</flag></player>
//    ...
//   </playerslist>
//
// (the single lists without the rapid_ and blitz_ elements). The list's
// columns are the elements its first player has, in its order; a later
// player with an element the first has not is damaged (its value would
// have no field). Elements the reader does not know are passed over.
//
// Two ways through the document, giving the same players:
//  1. The parser (xml_parser.h): always for the document's start, up to the
//     end of its first player, and for anything out of the ordinary.
//  2. A fast path for the players that every FIDE file is made of: a
//     <player> of known elements, without attributes, comments, entities,
//     line ends inside values or bytes above 0x7F, with blanks between the
//     tags only. It reads such a player straight from the window without a
//     copy or an allocation; whatever else it meets (and the end of the
//     list) goes to a new parser, given the bytes from there on behind a
//     <playerslist> of its own, which hands back to the fast path at the
//     end of a player. The fast path only ever accepts what the parser
//     would accept alike; every failure and its message is the parser's.
//     It is used only where the document's bytes are UTF-8 as they stand
//     and the parser can tell where an element ends (expat, not XmlLite).
#include "import/xml_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "import/xml_columns.h"
#include "import/xml_parser.h"
#include "import/xml_player.h"

namespace tabrin::import {
namespace {

constexpr size_t kWindow = 1 << 18;
constexpr int kMaxDepth = 32;
// A fallback parser reads this many players before the fast path is tried
// again, so that a list made all of unusual players does not start a
// parser for each.
constexpr int kPlayersPerFallback = 64;
constexpr std::string_view kRoot = "playerslist";
// What a parser that starts between two players is given first.
constexpr std::string_view kFragmentRoot = "<playerslist>";
constexpr std::string_view kPlayer = "player";

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::array<bool, 256> MakePlainText() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = c != '<' && c != '&' && c != '>';
  return t;
}
constexpr std::array<bool, 256> kPlainText = MakePlainText();

// Line ends as XML counts them: CR LF, LF, or CR alone. `after_cr` says
// whether the byte before `begin` was a CR (then an LF first is its
// second half).
uint64_t CountLineEnds(const char* begin, const char* end, bool after_cr) {
  if (std::memchr(begin, '\r', static_cast<size_t>(end - begin)) == nullptr) {
    const auto n = static_cast<uint64_t>(std::count(begin, end, '\n'));
    return n - (after_cr && begin < end && *begin == '\n' ? 1 : 0);
  }
  uint64_t n = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p == '\r' || (*p == '\n' && !after_cr)) ++n;
    after_cr = *p == '\r';
  }
  return n;
}

std::string Printable(std::string_view name) {
  std::string s(name.substr(0, 40));
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return s;
}

class XmlListReader : public ListReader, private XmlEvents {
 public:
  XmlListReader(std::unique_ptr<ByteSource> source, bool fast_path)
      : source_(std::move(source)), window_(kWindow), input_(this), fast_allowed_(fast_path) {}

  bool Open(std::string* error);

  const ListInfo& info() const override { return info_; }
  Result Next(Player* out) override;
  const Damage& damage() const override { return player_.damage(); }
  const std::string& error() const override { return error_; }
  const Conversions& conversions() const override { return player_.conversions(); }
  const ByteSource& source() const override { return *source_; }

 private:
  // The document from where the current parser starts, behind the root
  // tag it is given for a fragment.
  class ParserInput : public ByteSource {
   public:
    explicit ParserInput(XmlListReader* reader) : reader_(reader) {}
    long Read(char* out, size_t size) override { return reader_->FeedParser(out, size); }
    const std::string& error() const override { return reader_->source_->error(); }
    uint64_t consumed() const override { return reader_->source_->consumed(); }
    uint64_t total() const override { return reader_->source_->total(); }

   private:
    XmlListReader* reader_;
  };
  enum class Fast { kPlayer, kMore, kNo };

  Result ReadPlayer();
  Result RunParser();
  void StartParser(std::string_view root);
  void BackToFastPath();
  Fast TryFast();
  bool FillWindow();
  long FeedParser(char* out, size_t size);
  Result Fail(uint64_t line, const std::string& what);

  void StartElement(std::string_view name) override;
  void EndElement(std::string_view name) override;
  void Text(std::string_view utf8) override;
  void FailInParser(const std::string& what);

  std::unique_ptr<ByteSource> source_;
  ListInfo info_;
  std::string error_;

  // window_[pos_, end_) are the bytes read and not yet taken; window_[0]
  // is byte window_base_ of the document, after lines_before_ line ends
  // (and a CR just before it when cr_before_).
  std::vector<char> window_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t window_base_ = 0;
  uint64_t lines_before_ = 0;
  bool cr_before_ = false;
  uint64_t line_at_pos_ = 1;  // in the fast path
  bool source_done_ = false;

  ParserInput input_;
  bool fast_allowed_;
  std::unique_ptr<XmlParser> parser_;
  std::string_view parser_root_;  // the root tag given to the parser, still to feed
  size_t root_fed_ = 0;
  uint64_t parser_start_ = 0;  // the document's offset of the parser's first own byte
  uint64_t parser_first_line_ = 1;
  int64_t resume_at_ = -1;  // the parser's offset after the last player's end
  int parser_players_ = 0;
  bool fast_ = false;
  uint64_t end_line_ = 0;

  // The element the parser is in.
  int depth_ = 0;
  bool in_player_ = false;
  int field_ = -1;
  bool field_nested_ = false;
  std::string text_;
  std::string parser_failure_;

  // The player being read.
  XmlPlayer player_;
  Player* current_ = nullptr;
  Player first_;
  bool have_first_ = false;
  Result first_result_ = Result::kPlayer;
  Result result_ = Result::kPlayer;
  std::vector<std::string_view> element_names_;  // of the list's columns
};

// ---- the window and the parser's input ----

bool XmlListReader::FillWindow() {
  if (pos_ > 0) {
    cr_before_ = window_[pos_ - 1] == '\r';
    std::memmove(window_.data(), window_.data() + pos_, end_ - pos_);
    window_base_ += pos_;
    lines_before_ = line_at_pos_ - 1;
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < window_.size() && !source_done_) {
    const long n = source_->Read(window_.data() + end_, window_.size() - end_);
    if (n < 0) return false;
    if (n == 0) source_done_ = true;
    end_ += static_cast<size_t>(n);
  }
  return true;
}

long XmlListReader::FeedParser(char* out, size_t size) {
  if (root_fed_ < parser_root_.size()) {
    const size_t n = std::min(size, parser_root_.size() - root_fed_);
    std::memcpy(out, parser_root_.data() + root_fed_, n);
    root_fed_ += n;
    return static_cast<long>(n);
  }
  if (pos_ == end_) {
    if (source_done_) return 0;
    lines_before_ += CountLineEnds(window_.data(), window_.data() + end_, cr_before_);
    if (end_ > 0) cr_before_ = window_[end_ - 1] == '\r';
    window_base_ += end_;
    pos_ = end_ = 0;
    const long n = source_->Read(window_.data(), window_.size());
    if (n <= 0) {
      source_done_ = n == 0;
      return n;
    }
    end_ = static_cast<size_t>(n);
  }
  const size_t n = std::min(size, end_ - pos_);
  std::memcpy(out, window_.data() + pos_, n);
  pos_ += n;
  return static_cast<long>(n);
}

void XmlListReader::StartParser(std::string_view root) {
  parser_.reset();
  parser_root_ = root;
  root_fed_ = 0;
  parser_start_ = window_base_ + pos_;
  parser_first_line_ = line_at_pos_;
  parser_players_ = 0;
  depth_ = 0;
  in_player_ = false;
  parser_failure_.clear();
  fast_ = false;
  parser_ = XmlParser::Create(&input_, this);
}

void XmlListReader::BackToFastPath() {
  const uint64_t at = parser_start_ + static_cast<uint64_t>(resume_at_) - parser_root_.size();
  parser_.reset();
  pos_ = static_cast<size_t>(at - window_base_);
  line_at_pos_ =
      1 + lines_before_ + CountLineEnds(window_.data(), window_.data() + pos_, cr_before_);
  fast_ = true;
}

// ---- reading ----

bool XmlListReader::Open(std::string* error) {
  StartParser("");
  current_ = &first_;
  first_result_ = ReadPlayer();
  if (first_result_ == Result::kFailed) {
    *error = error_;
    return false;
  }
  if (first_result_ == Result::kEnd) {
    *error = "line " + std::to_string(end_line_) + ": the list holds no <player>";
    return false;
  }
  if (!player_.Has(Column::kId) || !player_.Has(Column::kName)) {
    *error = "line " + std::to_string(player_.line()) +
             ": not a FIDE list: its first <player> has no <fideid> or no <name>";
    return false;
  }
  const bool combined = player_.Has(Column::kRapidRating) || player_.Has(Column::kBlitzRating);
  info_.layout = combined ? "FIDE combined list, XML" : "FIDE single list, XML";
  info_.columns = player_.columns();
  for (Column c : info_.columns) {
    info_.widths[Index(c)] = XmlColumnWidth(c);
    element_names_.push_back(XmlElementName(c));
  }
  have_first_ = true;
  return true;
}

ListReader::Result XmlListReader::Next(Player* out) {
  out->Clear();
  if (!error_.empty()) return Result::kFailed;
  if (have_first_) {
    have_first_ = false;
    std::swap(*out, first_);
    return first_result_;
  }
  current_ = out;
  return ReadPlayer();
}

ListReader::Result XmlListReader::ReadPlayer() {
  for (;;) {
    if (!fast_) return RunParser();
    switch (TryFast()) {
      case Fast::kPlayer:
        return result_;
      case Fast::kMore:
        if (!source_done_ && (pos_ > 0 || end_ < window_.size())) {
          if (!FillWindow()) return Fail(line_at_pos_, source_->error());
          continue;
        }
        [[fallthrough]];
      case Fast::kNo:
        StartParser(kFragmentRoot);
        break;
    }
  }
}

ListReader::Result XmlListReader::RunParser() {
  const XmlParser::Status status = parser_->Run();
  const uint64_t line = parser_first_line_ + parser_->line() - 1;
  if (!parser_failure_.empty()) return Fail(line, parser_failure_);
  switch (status) {
    case XmlParser::Status::kFailed:
      return Fail(line, parser_->error());
    case XmlParser::Status::kEnd:
      end_line_ = line;
      return Result::kEnd;
    case XmlParser::Status::kSuspended:
      break;
  }
  fast_allowed_ = fast_allowed_ && parser_->utf8() && resume_at_ >= 0;
  const int wanted = parser_root_.empty() ? 1 : kPlayersPerFallback;
  if (fast_allowed_ && ++parser_players_ >= wanted) BackToFastPath();
  return result_;
}

ListReader::Result XmlListReader::Fail(uint64_t line, const std::string& what) {
  error_ = "line " + std::to_string(line) + ": " + what;
  parser_.reset();
  return Result::kFailed;
}

// ---- the parser's events ----

void XmlListReader::FailInParser(const std::string& what) {
  if (parser_failure_.empty()) parser_failure_ = what;
  parser_->Suspend();
}

void XmlListReader::StartElement(std::string_view name) {
  if (!parser_failure_.empty()) return;
  if (++depth_ > kMaxDepth) {
    FailInParser("elements nested more than " + std::to_string(kMaxDepth) + " deep");
  } else if (depth_ == 1) {
    if (name != kRoot) {
      FailInParser("not a FIDE list: its root element is <" + Printable(name) + ">, not <" +
                   std::string(kRoot) + ">");
    }
  } else if (depth_ == 2) {
    if (name == kPlayer) {
      in_player_ = true;
      player_.Begin(current_, parser_first_line_ + parser_->line() - 1);
    }
  } else if (in_player_ && depth_ == 3) {
    field_ = XmlColumnOf(name);
    field_nested_ = false;
    text_.clear();
  } else if (in_player_) {
    field_nested_ = true;
  }
}

void XmlListReader::Text(std::string_view utf8) {
  if (!in_player_ || depth_ != 3 || field_ < 0) return;
  // Held up to one byte past the most a value may have: Set() then
  // knows it for too long, and nothing more is kept.
  text_.append(
      utf8.substr(0, kXmlMaxValueBytes + 1 - std::min(text_.size(), kXmlMaxValueBytes + 1)));
}

void XmlListReader::EndElement(std::string_view) {
  if (!parser_failure_.empty()) return;
  if (in_player_ && depth_ == 3 && field_ >= 0) {
    if (field_nested_) player_.MarkDamaged("an element inside a value");
    player_.Set(field_, text_, false);
  } else if (in_player_ && depth_ == 2) {
    in_player_ = false;
    result_ = player_.Finish();
    resume_at_ = parser_->EventEnd();
    parser_->Suspend();
  }
  --depth_;
}

// ---- the fast path ----

XmlListReader::Fast XmlListReader::TryFast() {
  const char* p = window_.data() + pos_;
  const char* const end = window_.data() + end_;
  uint64_t lines = 0;
  // Blanks, with the line ends counted; a carriage return alone (a line
  // end of its own to the parser) is left to the parser.
  auto skip_blanks = [&]() -> bool {
    for (; p < end && IsBlank(*p); ++p) {
      if (*p == '\n') ++lines;
      if (*p == '\r' && (p + 1 == end || p[1] != '\n')) return false;
    }
    return true;
  };
  // 1 when `text` follows, 0 when something else does, -1 when the window
  // ends first.
  auto follows = [&](std::string_view text) -> int {
    const size_t have = static_cast<size_t>(end - p);
    if (std::memcmp(p, text.data(), std::min(have, text.size())) != 0) return 0;
    if (have < text.size()) return -1;
    p += text.size();
    return 1;
  };
  if (!skip_blanks()) return Fast::kNo;
  if (p == end) return Fast::kMore;
  if (const int f = follows("<player>"); f <= 0) return f < 0 ? Fast::kMore : Fast::kNo;
  player_.Begin(current_, line_at_pos_ + lines);
  size_t k = 0;
  for (;;) {
    if (!skip_blanks()) return Fast::kNo;
    if (end - p < 2) return Fast::kMore;
    if (p[0] != '<') return Fast::kNo;
    if (p[1] == '/') {
      if (const int f = follows("</player>"); f <= 0) return f < 0 ? Fast::kMore : Fast::kNo;
      break;
    }
    const char* name = ++p;
    // Players list their elements in the first one's order: the name
    // expected next is tried first.
    std::string_view tag;
    int column = -1;
    if (k < element_names_.size()) {
      const std::string_view expected = element_names_[k];
      if (static_cast<size_t>(end - p) > expected.size() &&
          std::memcmp(p, expected.data(), expected.size()) == 0 &&
          (p[expected.size()] == '>' || p[expected.size()] == '/')) {
        tag = expected;
        column = static_cast<int>(Index(info_.columns[k]));
        p += expected.size();
      }
    }
    ++k;
    if (column < 0) {
      while (p < end && ((*p >= 'a' && *p <= 'z') || *p == '_')) ++p;
      if (p == end) return Fast::kMore;
      tag = std::string_view(name, static_cast<size_t>(p - name));
      column = XmlColumnOf(tag);
      if (column < 0) return Fast::kNo;
    }
    if (*p == '/') {
      if (end - p < 2) return Fast::kMore;
      if (p[1] != '>') return Fast::kNo;
      p += 2;
      player_.Set(column, {}, true);
      continue;
    }
    if (*p != '>') return Fast::kNo;
    const char* text = ++p;
    while (p < end && kPlainText[static_cast<unsigned char>(*p)]) ++p;
    if (p == end) return Fast::kMore;
    if (*p != '<') return Fast::kNo;
    const std::string_view value(text, static_cast<size_t>(p - text));
    if (end - p < static_cast<long>(tag.size()) + 3) return Fast::kMore;
    if (p[1] != '/' || std::memcmp(p + 2, tag.data(), tag.size()) != 0 ||
        p[2 + tag.size()] != '>') {
      return Fast::kNo;
    }
    p += tag.size() + 3;
    player_.Set(column, value, true);
  }
  result_ = player_.Finish();
  pos_ = static_cast<size_t>(p - window_.data());
  line_at_pos_ += lines;
  return Fast::kPlayer;
}

std::unique_ptr<ListReader> Open(std::unique_ptr<ByteSource> source, bool fast_path,
                                 std::string* error) {
  auto reader = std::make_unique<XmlListReader>(std::move(source), fast_path);
  if (!reader->Open(error)) return nullptr;
  return reader;
}

}  // namespace

std::unique_ptr<ListReader> OpenXmlList(std::unique_ptr<ByteSource> source, std::string* error) {
  return Open(std::move(source), true, error);
}

std::unique_ptr<ListReader> OpenXmlListParsedOnly(std::unique_ptr<ByteSource> source,
                                                  std::string* error) {
  return Open(std::move(source), false, error);
}

}  // namespace tabrin::import
