// Dates (and the time of day) as text, dates in the date format in force ("dd-mm-yy", "dd-mm-yyyy",
// "mm/dd/yy"...). In a format "dd" stands for the day, "mm" for the month,
// "yyyy" for the year in four digits and "yy" for its last two; every other
// character stands for itself. The browse's date cells and the error log's
// date both come from here, so one format governs both.
#ifndef TABRIN_DATA_DATE_FORMAT_H_
#define TABRIN_DATA_DATE_FORMAT_H_

#include <string>
#include <string_view>

namespace tabrin::data {

// The date year-month-day in `format`. REQUIRES: the three are >= 0.
std::string FormatDate(int year, int month, int day, std::string_view format);

// The time of day as "hh:mm:ss". REQUIRES: the three are >= 0.
std::string FormatTime(int hours, int minutes, int seconds);

// A date as a date field stores it ("YYYYMMDD", the bytes taken as they
// are) in `format`. Anything else, the empty date "" among it, gives the
// format with blanks for its digits ("  -  -  " for "dd-mm-yy").
std::string FormatStoredDate(std::string_view stored, std::string_view format);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_DATE_FORMAT_H_
