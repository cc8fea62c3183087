#include "bench/program_start.h"

namespace tabrin::bench {

// The whole start is timed on Unix only: the Windows build runs under Wine,
// whose own start would be most of the figure.
std::optional<double> TimeProgramStart(const ProgramStart&,
                                       const std::function<bool(std::string_view)>&,
                                       std::string* error) {
  *error = "not available on this system";
  return std::nullopt;
}

}  // namespace tabrin::bench
