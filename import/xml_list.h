// FIDE's XML lists (combined and single), read as a stream.
#ifndef TABRIN_IMPORT_XML_LIST_H_
#define TABRIN_IMPORT_XML_LIST_H_

#include <memory>
#include <string>

#include "import/byte_source.h"
#include "import/list_reader.h"

namespace tabrin::import {

// A reader of the XML list that `source` holds from its first byte. Null
// with *error set (one line, without the file name) when it is no FIDE XML
// list.
std::unique_ptr<ListReader> OpenXmlList(std::unique_ptr<ByteSource> source, std::string* error);

// The same reader with its fast path off, every player read through the
// parser: for the tests and the fuzz target that hold both ways through a
// list to the same players.
std::unique_ptr<ListReader> OpenXmlListParsedOnly(std::unique_ptr<ByteSource> source,
                                                  std::string* error);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_XML_LIST_H_
