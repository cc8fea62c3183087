// FIDE's fixed-width text lists, every layout since 2001, recognised from
// their content.
#ifndef TABRIN_IMPORT_TEXT_LIST_H_
#define TABRIN_IMPORT_TEXT_LIST_H_

#include <memory>
#include <string>

#include "import/byte_source.h"
#include "import/list_reader.h"

namespace tabrin::import {

// A reader of the text list that `source` holds from its first byte. Null
// with *error set (one line, without the file name) when it is no FIDE text
// list.
std::unique_ptr<ListReader> OpenTextList(std::unique_ptr<ByteSource> source, std::string* error);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TEXT_LIST_H_
