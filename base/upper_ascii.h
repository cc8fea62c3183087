// The program's one upper-casing rule: a-z become A-Z, and every other byte
// (those from 128 up included) stays as it is.
//
// It is the rule behind the index key (UPPER()), the seek text, the text
// search and its test of each name, and the entry field's "!" picture, which
// must all agree with what the index holds; the same rule folds the names
// that are matched in any letter case (field names, file names, colour
// letters, the alert's choice keys). Everything that upper-cases goes
// through here, so a change to the rule changes all of them together.
//
// This folder sits below every other layer: it holds only such rules, with
// no state and no dependencies.
#ifndef TABRIN_BASE_UPPER_ASCII_H_
#define TABRIN_BASE_UPPER_ASCII_H_

#include <cstddef>
#include <string>

namespace tabrin {

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline void UpperAsciiInPlace(char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) bytes[i] = UpperAscii(bytes[i]);
}

inline void UpperAsciiInPlace(std::string& text) { UpperAsciiInPlace(text.data(), text.size()); }

}  // namespace tabrin

#endif  // TABRIN_BASE_UPPER_ASCII_H_
