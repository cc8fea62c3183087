/*
 * Hands the open request to PosixTerminal, so callers depend only on Terminal.
 */
#include "screen/posix_terminal.h"
#include "screen/system_terminal.h"

namespace tabrin::screen {

std::unique_ptr<Terminal> OpenSystemTerminal(std::string* error) {
  return PosixTerminal::Open(error);
}

}  // namespace tabrin::screen
