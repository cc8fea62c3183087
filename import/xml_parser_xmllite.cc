// The XML parser on Windows' own XmlLite (xmllite.dll, in every Windows
// since Vista; mingw-w64 has its header but no import library, so it is
// loaded by name). XmlLite pulls the document through an ISequentialStream
// over the input and is read node by node, so Suspend() only ends the loop.
// It cannot say at which byte an element ends: EventEnd() is -1, and the
// reader's fast path stays off.
#include <windows.h>
// (windows.h first.)
#include <initguid.h>
#include <objidl.h>
#include <xmllite.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "import/xml_parser.h"

namespace tabrin::import {
namespace {

// The input as the stream XmlLite reads. It lives inside the parser, which
// holds the only reference that matters; the counting is COM's form only.
class InputStream : public ISequentialStream {
 public:
  explicit InputStream(ByteSource* input) : input_(input) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id == IID_IUnknown || id == IID_ISequentialStream) {
      *out = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  // Wine's XmlLite loses a UTF-8 letter now and then where its own buffer
  // cuts it in two. It is given the document in ASCII instead: each
  // character above it as a character reference (&#xE9;), which XML reads
  // as the character itself in text and attribute values, where the lists
  // have such letters (in a name, a comment or a CDATA section it would
  // not be: none of the lists has one there). Bytes that are no UTF-8
  // become U+FFFD, a "?" counted as unmappable.
  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG size, ULONG* read) override {
    if (ascii_taken_ >= kPiece) ascii_.erase(0, ascii_taken_), ascii_taken_ = 0;
    while (ascii_.size() - ascii_taken_ < size && !ended_ && !failed_) Convert();
    const size_t n = std::min<size_t>(size, ascii_.size() - ascii_taken_);
    std::memcpy(out, ascii_.data() + ascii_taken_, n);
    ascii_taken_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    if (failed_) return E_FAIL;
    return n == size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Whether the document holds any byte (after a byte order mark): Wine's
  // XmlLite fails an assertion on one that holds none.
  bool Empty() {
    while (!started_ && !ended_ && !failed_) Convert();
    while (ascii_.size() - ascii_taken_ <= 3 && !ended_ && !failed_) Convert();
    return ascii_.size() - ascii_taken_ <= 3 && ended_;
  }

  // Whether the last bytes read close the root element `root`: its end
  // tag, the end of it as an empty element, or a comment or processing
  // instruction after it, then blanks only.
  bool EndsWithEndOf(const std::string& root) const {
    std::string_view t = tail_;
    auto trim = [&t] {
      while (!t.empty() &&
             (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) {
        t.remove_suffix(1);
      }
    };
    trim();
    if (t.ends_with("-->") || t.ends_with("?>")) return true;
    if (!t.ends_with('>')) return false;
    t.remove_suffix(1);
    trim();
    return t.ends_with('/') || t.ends_with("</" + root);
  }

 private:
  static constexpr size_t kTail = 256;

  // How many bytes at the end of bytes[0, n) begin a UTF-8 character that
  // goes on past n.
  static size_t CutCharacter(const char* bytes, size_t n) {
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
      const auto c = static_cast<unsigned char>(bytes[n - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }

  // Reads the next piece of the input and appends it to ascii_ in ASCII.
  void Convert() {
    const size_t held = utf8_.size();
    utf8_.resize(held + kPiece);
    const long n = input_->Read(utf8_.data() + held, kPiece);
    if (n < 0) {
      error_ = input_->error();
      failed_ = true;
      return;
    }
    utf8_.resize(held + static_cast<size_t>(n));
    ended_ = n == 0;
    const size_t keep = std::min<size_t>(static_cast<size_t>(n), kTail);
    tail_.append(utf8_.data() + utf8_.size() - keep, keep);
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
    if (!started_ && (utf8_.size() >= 3 || ended_)) {
      // A byte order mark always: Wine's XmlLite finds no element in a
      // document that starts with a blank without one.
      if (utf8_.starts_with("\xEF\xBB\xBF")) utf8_.erase(0, 3);
      ascii_.append("\xEF\xBB\xBF");
      started_ = true;
    }
    if (!started_) return;
    const size_t whole = utf8_.size() - (ended_ ? 0 : CutCharacter(utf8_.data(), utf8_.size()));
    const auto* b = reinterpret_cast<const unsigned char*>(utf8_.data());
    for (size_t i = 0; i < whole;) {
      if (b[i] < 0x20 && b[i] != '\t' && b[i] != '\r' && b[i] != '\n') {
        // No document holds one, and Wine's XmlLite fails an assertion on
        // some.
        error_ = "not well-formed (a control character)";
        failed_ = true;
        return;
      }
      if (b[i] < 0x80) {
        const size_t start = i;
        while (i < whole && b[i] < 0x80 &&
               (b[i] >= 0x20 || b[i] == '\t' || b[i] == '\r' || b[i] == '\n'))
          ++i;
        ascii_.append(utf8_.data() + start, i - start);
        continue;
      }
      const size_t length = b[i] >= 0xF0 ? 4 : b[i] >= 0xE0 ? 3 : b[i] >= 0xC0 ? 2 : 1;
      uint32_t cp = length == 1 ? 0xFFFD : b[i] & (0x7F >> length);
      size_t used = 1;
      for (; used < length && i + used < whole && (b[i + used] & 0xC0) == 0x80; ++used) {
        cp = (cp << 6) | (b[i + used] & 0x3F);
      }
      if (used < length || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(cp));
      ascii_.append(reference);
      i += used;
    }
    utf8_.erase(0, whole);
  }

  static constexpr size_t kPiece = 1 << 16;
  std::string utf8_;   // read, not yet turned: the start of a cut letter
  std::string ascii_;  // the ASCII for XmlLite, from ascii_taken_ on
  size_t ascii_taken_ = 0;
  bool started_ = false;
  bool ended_ = false;

  ByteSource* input_;
  std::string error_;
  std::string tail_;
  ULONG references_ = 1;
  bool failed_ = false;
};

void AppendUtf8(const WCHAR* text, UINT size, std::string* out) {
  if (size == 0) return;
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out->data() + at, n, nullptr,
                      nullptr);
}

using CreateReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

class XmlLiteParser : public XmlParser {
 public:
  XmlLiteParser(ByteSource* input, XmlEvents* events)
      : input_(input), events_(events), stream_(input) {
    library_ = LoadLibraryW(L"xmllite.dll");
    auto create = library_ != nullptr
                      ? reinterpret_cast<CreateReaderFunction>(
                            reinterpret_cast<void*>(GetProcAddress(library_, "CreateXmlReader")))
                      : nullptr;
    if (create == nullptr ||
        FAILED(create(IID_IXmlReader, reinterpret_cast<void**>(&reader_), nullptr))) {
      Fail("cannot load the system's XML reader (xmllite.dll)");
      return;
    }
    reader_->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(reader_->SetInput(&stream_))) Fail("cannot start the system's XML reader");
  }
  ~XmlLiteParser() override {
    if (reader_ != nullptr) reader_->Release();
    if (library_ != nullptr) FreeLibrary(library_);
  }

  Status Run() override {
    if (failed_) return Status::kFailed;
    if (!checked_empty_) {
      checked_empty_ = true;
      if (stream_.Empty()) return Fail(stream_.failed() ? stream_.error() : "no element found");
    }
    suspend_ = false;
    for (;;) {
      XmlNodeType type;
      const HRESULT hr = reader_->Read(&type);
      // Wine's XmlLite ends a document cut short without a word, after
      // end elements of its own for those still open.
      if (hr == S_FALSE) {
        if (!seen_root_) return Fail("no element found");
        if (open_ > 0 || !stream_.EndsWithEndOf(root_)) return Fail("the document ends too early");
        return Status::kEnd;
      }
      // (Lines only go forward; Wine's own end elements at the end of a cut
      // document say line 1.)
      UINT line = 0, column = 0;
      reader_->GetLineNumber(&line);
      reader_->GetLinePosition(&column);
      line_ = std::max<uint64_t>(line_, line);
      if (FAILED(hr)) return Fail(Message(hr));
      // Wine's XmlLite, cut off inside an entity reference, reports the same
      // text node for ever: two nodes of one kind never start at one place.
      if (type == last_type_ && line == last_line_ && column == last_column_) {
        return Fail(stream_.failed() ? stream_.error() : "the document ends too early");
      }
      last_type_ = type, last_line_ = line, last_column_ = column;
      Report(type);
      if (failed_) return Status::kFailed;
      if (suspend_) return Status::kSuspended;
    }
  }
  void Suspend() override { suspend_ = true; }
  uint64_t line() const override { return line_; }
  int64_t EventEnd() const override { return -1; }
  bool utf8() const override { return false; }
  const std::string& error() const override { return error_; }

 private:
  void Report(XmlNodeType type) {
    const WCHAR* text = nullptr;
    UINT size = 0;
    switch (type) {
      case XmlNodeType_Element: {
        const bool empty = reader_->IsEmptyElement() != FALSE;
        reader_->GetQualifiedName(&text, &size);
        name_.clear();
        AppendUtf8(text, size, &name_);
        if (!seen_root_) root_ = name_;
        seen_root_ = true;
        events_->StartElement(name_);
        if (empty) {
          events_->EndElement(name_);
        } else {
          ++open_;
        }
        break;
      }
      case XmlNodeType_EndElement:
        --open_;
        reader_->GetQualifiedName(&text, &size);
        name_.clear();
        AppendUtf8(text, size, &name_);
        events_->EndElement(name_);
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        reader_->GetValue(&text, &size);
        text_.clear();
        AppendUtf8(text, size, &text_);
        events_->Text(text_);
        break;
      case XmlNodeType_DocumentType:
        Fail("a document type declaration, which no rating list has");
        break;
      default:
        break;
    }
  }
  std::string Message(HRESULT hr) const {
    if (stream_.failed()) return stream_.error();
    if (hr == static_cast<HRESULT>(MX_E_INPUTEND)) return "the document ends too early";
    char text[64];
    std::snprintf(text, sizeof text, "not well-formed (XmlLite error 0x%08lX)",
                  static_cast<unsigned long>(hr));
    return text;
  }
  Status Fail(std::string what) {
    if (!failed_) {
      failed_ = true;
      error_ = std::move(what);
    }
    return Status::kFailed;
  }

  ByteSource* input_;
  XmlEvents* events_;
  InputStream stream_;
  HMODULE library_ = nullptr;
  IXmlReader* reader_ = nullptr;
  uint64_t line_ = 1;
  XmlNodeType last_type_ = XmlNodeType_None;
  UINT last_line_ = 0;
  UINT last_column_ = 0;
  bool suspend_ = false;
  bool failed_ = false;
  bool seen_root_ = false;
  bool checked_empty_ = false;
  std::string root_;
  int64_t open_ = 0;  // elements started and not ended
  std::string name_;
  std::string text_;
  std::string error_;
};

}  // namespace

std::unique_ptr<XmlParser> XmlParser::Create(ByteSource* input, XmlEvents* events) {
  return std::make_unique<XmlLiteParser>(input, events);
}

}  // namespace tabrin::import
