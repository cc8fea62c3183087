#include "browse/search_text.h"

namespace tabrin::browse {

std::string SearchText(std::string_view typed) {
  size_t end = typed.find_last_not_of(' ');
  std::string text(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
  // Only ASCII letters: the index key was built the same way, so an accented
  // lower-case letter must stay as typed to match what the index holds.
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace tabrin::browse
