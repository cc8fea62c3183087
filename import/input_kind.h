// What an input holds, told from its first bytes (never from its name):
//   "PK\x03\x04" (a zip's first member) or "PK\x05\x06" (an empty zip)  a zip archive
//   a UTF-8 byte order mark or none, blanks, then '<'                  XML
//   anything else                                                      a text list
#ifndef TABRIN_IMPORT_INPUT_KIND_H_
#define TABRIN_IMPORT_INPUT_KIND_H_

#include <cstddef>
#include <string_view>

namespace tabrin::import {

enum class InputKind { kZip, kXml, kText };

// How many first bytes RecogniseInput wants to see (fewer only when the
// input is shorter): XML after more blanks than that is taken for text.
inline constexpr size_t kRecognitionBytes = 512;

InputKind RecogniseInput(std::string_view first_bytes);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_INPUT_KIND_H_
