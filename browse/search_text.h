// The text both search dialogs look for: what the user typed, without its
// trailing blanks, upper-cased the way the name index key is (a-z only).
#ifndef TABRIN_BROWSE_SEARCH_TEXT_H_
#define TABRIN_BROWSE_SEARCH_TEXT_H_

#include <string>
#include <string_view>

namespace tabrin::browse {

// `typed` with trailing blanks removed and a-z turned into A-Z; leading and
// inner blanks and every byte from 128 up stay as they are.
std::string SearchText(std::string_view typed);

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_SEARCH_TEXT_H_
