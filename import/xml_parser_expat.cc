// The XML parser on expat: the document is pulled into expat's own buffer
// (XML_GetBuffer, so nothing is copied twice), a piece of kPiece bytes at a
// time; Suspend() is expat's resumable stop.
#include <expat.h>

#include <cstring>

#include "import/xml_parser.h"

namespace tabrin::import {
namespace {

// Turns expat's push parsing into the Run() of XmlParser. Run() alternates between filling expat's
// buffer from the ByteSource and having it parsed, while static handlers, which get the object
// back from expat's user data, pass what it finds on to XmlEvents. A Suspend() from inside an
// event leaves unparsed bytes in expat, so the next Run() resumes those before it reads more. A
// failure is final: it is kept with its line, and later runs return kFailed at once.
constexpr int kPiece = 1 << 16;

// Only `a` is folded to upper case, so `b` must be given in capitals: "utf-8" matches "UTF-8",
// while "UTF-88" leaves the loop with an 8 against the end of `b` and does not.
bool SameLetters(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
    if (x != *b) return false;
  }
  return *a == *b;
}

class ExpatParser : public XmlParser {
 public:
  ExpatParser(ByteSource* input, XmlEvents* events)
      : input_(input), events_(events), parser_(XML_ParserCreate(nullptr)) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &ExpatParser::OnStart, &ExpatParser::OnEnd);
    XML_SetCharacterDataHandler(parser_, &ExpatParser::OnText);
    XML_SetXmlDeclHandler(parser_, &ExpatParser::OnDeclaration);
    XML_SetStartDoctypeDeclHandler(parser_, &ExpatParser::OnDoctype);
    // Everything else (comments, processing instructions, blanks around
    // the root) still shows that the parser moves on.
    XML_SetDefaultHandlerExpand(parser_, &ExpatParser::OnOther);
  }
  ~ExpatParser() override { XML_ParserFree(parser_); }

  Status Run() override {
    if (failed_) return Status::kFailed;
    // kEnd from the resumed parse means only that the held piece is used up. It is the document's
    // end if the empty last read had already been made; otherwise the loop below reads on.
    if (suspended_) {
      suspended_ = false;
      if (const Status s = Outcome(XML_ResumeParser(parser_)); s != Status::kEnd || finished_) {
        return s;
      }
    }
    while (!finished_) {
      void* buffer = XML_GetBuffer(parser_, kPiece);
      if (buffer == nullptr) return Fail("out of memory");
      const long n = input_->Read(static_cast<char*>(buffer), kPiece);
      if (n < 0) return Fail(input_->error());
      if (fed_ == 0 && n > 0) {
        const auto* b = static_cast<const unsigned char*>(buffer);
        // UTF-16 and UTF-32 start with a byte order mark or a zero byte.
        ascii_start_ = b[0] != 0 && b[0] != 0xFE && b[0] != 0xFF && (n < 2 || b[1] != 0);
      }
      fed_ += static_cast<uint64_t>(n);
      // The empty read goes to expat as the final piece, which makes it report an element still
      // open as an error.
      finished_ = n == 0;
      const Status s = Outcome(XML_ParseBuffer(parser_, static_cast<int>(n), finished_));
      if (s != Status::kEnd) return s;
      // Checked once per piece, so the limit can be overrun by part of one: after an event ending
      // at byte 1000, full pieces pass at 1048576 bytes fed and fail at 1114112.
      if (fed_ - quiet_since_ > kMaxQuietBytes) {
        return Fail("a tag, comment or declaration of more than 1 MiB");
      }
    }
    return Status::kEnd;
  }

  // expat may still deliver an event after this, such as the end of an empty element stopped in
  // its start, so the receiver must bear one.
  void Suspend() override { XML_StopParser(parser_, XML_TRUE); }
  uint64_t line() const override {
    return failed_ ? fail_line_ : XML_GetCurrentLineNumber(parser_);
  }
  // A </player> starting at offset 100 gives 100 + 9 = 109. Offsets count from this parser's first
  // input byte, including any root tag fed ahead of a fragment.
  int64_t EventEnd() const override {
    return XML_GetCurrentByteIndex(parser_) + XML_GetCurrentByteCount(parser_);
  }
  bool utf8() const override { return ascii_start_ && utf8_declared_; }
  const std::string& error() const override { return error_; }

 private:
  // kEnd stands for "this piece is parsed".
  Status Outcome(XML_Status status) {
    switch (status) {
      case XML_STATUS_SUSPENDED:
        suspended_ = true;
        return Status::kSuspended;
      case XML_STATUS_ERROR:
        // After OnDoctype() stops the parse, expat's own message would say only that parsing was
        // aborted.
        return Fail(own_error_.empty() ? XML_ErrorString(XML_GetErrorCode(parser_)) : own_error_);
      case XML_STATUS_OK:
        break;
    }
    return Status::kEnd;
  }
  Status Fail(std::string what) {
    if (!failed_) {
      failed_ = true;
      fail_line_ = XML_GetCurrentLineNumber(parser_);
      error_ = std::move(what);
    }
    return Status::kFailed;
  }
  void Heard() { quiet_since_ = static_cast<uint64_t>(EventEnd()); }

  static void OnStart(void* self_ptr, const XML_Char* name, const XML_Char**) {
    auto* self = static_cast<ExpatParser*>(self_ptr);
    self->Heard();
    self->events_->StartElement(name);
  }
  static void OnEnd(void* self_ptr, const XML_Char* name) {
    auto* self = static_cast<ExpatParser*>(self_ptr);
    self->Heard();
    self->events_->EndElement(name);
  }
  static void OnText(void* self_ptr, const XML_Char* text, int size) {
    auto* self = static_cast<ExpatParser*>(self_ptr);
    self->Heard();
    self->events_->Text(std::string_view(text, static_cast<size_t>(size)));
  }
  static void OnOther(void* self_ptr, const XML_Char*, int) {
    static_cast<ExpatParser*>(self_ptr)->Heard();
  }
  static void OnDeclaration(void* self_ptr, const XML_Char*, const XML_Char* encoding, int) {
    auto* self = static_cast<ExpatParser*>(self_ptr);
    self->Heard();
    self->utf8_declared_ =
        encoding == nullptr || SameLetters(encoding, "UTF-8") || SameLetters(encoding, "US-ASCII");
  }
  static void OnDoctype(void* self_ptr, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<ExpatParser*>(self_ptr);
    self->own_error_ = "a document type declaration, which no rating list has";
    XML_StopParser(self->parser_, XML_FALSE);
  }

  ByteSource* input_;
  XmlEvents* events_;
  XML_Parser parser_;
  uint64_t fed_ = 0;
  uint64_t quiet_since_ = 0;
  bool finished_ = false;
  bool suspended_ = false;
  bool failed_ = false;
  bool ascii_start_ = false;
  // Stays true without an XML declaration, when OnDeclaration() is not called: XML's default is
  // UTF-8.
  bool utf8_declared_ = true;
  uint64_t fail_line_ = 0;
  std::string own_error_;
  std::string error_;
};

}  // namespace

std::unique_ptr<XmlParser> XmlParser::Create(ByteSource* input, XmlEvents* events) {
  return std::make_unique<ExpatParser>(input, events);
}

}  // namespace tabrin::import
