#include "browse/search_text.h"

#include "base/upper_ascii.h"

namespace tabrin::browse {

std::string SearchText(std::string_view typed) {
  size_t end = typed.find_last_not_of(' ');
  std::string text(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
  // The index key's own upper-casing, so that the text matches what the
  // index holds (an accented lower-case letter stays as typed).
  UpperAsciiInPlace(text);
  return text;
}

}  // namespace tabrin::browse
