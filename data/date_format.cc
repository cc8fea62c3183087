#include "data/date_format.h"

namespace tabrin::data {
namespace {

// `format` with its day, month and year taken from the texts given: `year`
// has four characters, `month` and `day` two.
std::string Fill(std::string_view year, std::string_view month, std::string_view day,
                 std::string_view format) {
  std::string out;
  for (size_t i = 0; i < format.size();) {
    const std::string_view rest = format.substr(i);
    if (rest.starts_with("dd")) {
      out += day;
      i += 2;
    } else if (rest.starts_with("mm")) {
      out += month;
      i += 2;
    } else if (rest.starts_with("yyyy")) {
      out += year;
      i += 4;
    } else if (rest.starts_with("yy")) {
      out += year.substr(2);
      i += 2;
    } else {
      out += format[i++];
    }
  }
  return out;
}

// The last `width` decimal digits of `value`, with leading zeros.
std::string Digits(int value, int width) {
  std::string out(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) {
    out[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
  }
  return out;
}

}  // namespace

std::string FormatDate(int year, int month, int day, std::string_view format) {
  return Fill(Digits(year, 4), Digits(month, 2), Digits(day, 2), format);
}

std::string FormatTime(int hours, int minutes, int seconds) {
  return Digits(hours, 2) + ":" + Digits(minutes, 2) + ":" + Digits(seconds, 2);
}

std::string FormatStoredDate(std::string_view stored, std::string_view format) {
  if (stored.size() != 8) return Fill("    ", "  ", "  ", format);
  return Fill(stored.substr(0, 4), stored.substr(4, 2), stored.substr(6, 2), format);
}

}  // namespace tabrin::data
