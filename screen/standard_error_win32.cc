#include <io.h>

#include <cstdio>

#include "screen/standard_error.h"

namespace tabrin::screen {

// Through the C stream, in text mode: the console and a redirected file take
// the lines with CR LF as every Windows program writes them. Windows has no
// SIGPIPE; a write to a closed pipe simply fails.
void WriteStandardError(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace tabrin::screen
