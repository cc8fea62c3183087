// A command-line argument echoed in a message: its control bytes (below
// 0x20, and 0x7F) shown as '?', so that an argument can never send a
// terminal a control sequence through an error line. Bytes above 0x7F stay:
// they are the user's own letters in the user's own encoding.
#ifndef TABRIN_BASE_PRINTABLE_H_
#define TABRIN_BASE_PRINTABLE_H_

#include <string>
#include <string_view>

namespace tabrin::base {

inline std::string PrintableArgument(std::string_view arg) {
  std::string out;
  out.reserve(arg.size());
  for (char c : arg) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return out;
}

}  // namespace tabrin::base

#endif  // TABRIN_BASE_PRINTABLE_H_
