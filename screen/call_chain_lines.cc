#include "screen/call_chain_lines.h"

namespace tabrin::screen {
namespace {

// "NAME (LINE)": the form of a routine in the cancellation lines.
std::string NameAndLine(const RoutineInfo& routine) {
  return routine.name + " (" + std::to_string(routine.line) + ")";
}

}  // namespace

std::string CancelledAtLines(const std::vector<RoutineInfo>& chain) {
  std::string lines = "\nCancelled at: ";
  if (chain.empty()) return lines + "\n";
  for (const RoutineInfo& routine : chain) lines += NameAndLine(routine) + "\n";
  return lines;
}

std::string CalledFromLine(const RoutineInfo& routine) {
  return "Called from " + routine.name + "(" + std::to_string(routine.line) + ")";
}

}  // namespace tabrin::screen
