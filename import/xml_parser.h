// A streaming XML parser behind one small interface: expat on Debian,
// Windows' own XmlLite in the Windows build (xml_parser_expat.cc,
// xml_parser_xmllite.cc, chosen in CMakeLists.txt). It pulls the document
// from a ByteSource in pieces of its own size and reports each element and
// run of text as it meets it, so that memory stays bounded whatever the
// document's size:
//  1. element names and text are UTF-8, entities and character references
//     decoded; text may come in several pieces;
//  2. attributes, comments and processing instructions are not reported;
//  3. a document type declaration is a failure (no list has one, and its
//     entities would be held in memory);
//  4. a single tag, comment or run without an event of more than
//     kMaxQuietBytes is a failure, not a buffer that grows with it (on
//     expat; XmlLite keeps to its own limits);
//  5. kEnd only for a whole document: one cut short is a failure.
#ifndef TABRIN_IMPORT_XML_PARSER_H_
#define TABRIN_IMPORT_XML_PARSER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "import/byte_source.h"

namespace tabrin::import {

class XmlEvents {
 public:
  virtual ~XmlEvents() = default;
  virtual void StartElement(std::string_view name) = 0;
  virtual void EndElement(std::string_view name) = 0;
  virtual void Text(std::string_view utf8) = 0;
};

class XmlParser {
 public:
  enum class Status {
    kSuspended,  // an event called Suspend(): Run() again goes on after it
    kEnd,        // the document is complete and well-formed
    kFailed,     // error() says why, line() where
  };
  static constexpr uint64_t kMaxQuietBytes = 1 << 20;

  // A parser of the document `input` holds from its first byte, reporting
  // to `events`. Both must outlive it.
  static std::unique_ptr<XmlParser> Create(ByteSource* input, XmlEvents* events);
  virtual ~XmlParser() = default;

  virtual Status Run() = 0;
  // From inside an event: Run() returns kSuspended once the event returns.
  virtual void Suspend() = 0;
  // The line (from 1) of the event being reported, or of the failure.
  virtual uint64_t line() const = 0;
  // In an event: the offset in the input of the byte just after it; -1
  // where the parser cannot tell.
  virtual int64_t EventEnd() const = 0;
  // Whether the document's bytes are UTF-8 as they stand (no other
  // encoding declared or detected): then a fragment of it can be read
  // without its declaration. Known once the first element has started.
  virtual bool utf8() const = 0;
  // After kFailed: what was wrong, in the parser's words, without the line.
  virtual const std::string& error() const = 0;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_XML_PARSER_H_
