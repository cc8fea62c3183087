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
  // A stream's read is short only at its end (XmlLite takes a short read
  // for the end), where a ByteSource may be short at any read.
  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG size, ULONG* read) override {
    ULONG have = 0;
    while (have < size) {
      const long n = input_->Read(static_cast<char*>(out) + have, size - have);
      if (n < 0) {
        failed_ = true;
        break;
      }
      if (n == 0) break;
      have += static_cast<ULONG>(n);
    }
    if (read != nullptr) *read = have;
    const size_t keep = std::min<size_t>(have, kTail);
    tail_.append(static_cast<const char*>(out) + have - keep, keep);
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
    if (failed_) return E_FAIL;
    return have == size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

  bool failed() const { return failed_; }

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

  ByteSource* input_;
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
        return Fail(stream_.failed() ? input_->error() : "the document ends too early");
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
    if (stream_.failed()) return input_->error();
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
