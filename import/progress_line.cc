/*
 * Formats a count, a percent and a rate, and repaints them in place through the output callback.
 * The length of the text last drawn passes in shown_ from one Update to the next and to Clear,
 * which is how leftovers get blanked.
 */
#include "import/progress_line.h"

#include <algorithm>
#include <utility>

namespace tabrin::import {

std::string GroupedNumber(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The digits left, this one included, decide the comma: for 12345, three are left at i = 2,
    // giving 12,345.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

ProgressLine::ProgressLine(Clock clock, Output output)
    : clock_(std::move(clock)), output_(std::move(output)) {
  start_ms_ = clock_();
  last_ms_ = start_ms_;
}

std::string ProgressLine::Text(uint64_t players, uint64_t consumed, uint64_t total,
                               uint64_t elapsed_ms) {
  std::string text = GroupedNumber(players) + " players";
  if (total > 0) {
    const uint64_t percent = std::min<uint64_t>(100, consumed * 100 / total);
    text += ", " + std::to_string(percent) + " %";
  }
  if (elapsed_ms > 0) {
    // 12345 players in 200 ms: 12345000 / 200 = 61,725. The check above keeps a zero time out of
    // the division.
    text += ", " + GroupedNumber(players * 1000 / elapsed_ms) + " players/s";
  }
  return text;
}

void ProgressLine::Update(uint64_t players, uint64_t consumed, uint64_t total) {
  const uint64_t now = clock_();
  if (now - last_ms_ < kIntervalMs) return;
  last_ms_ = now;
  const std::string text = Text(players, consumed, total, now - start_ms_);
  std::string line = "\r" + text;
  // Only the visible text counts towards shown_, not the carriage return or these blanks.
  if (text.size() < shown_) line.append(shown_ - text.size(), ' ');
  shown_ = text.size();
  output_(line);
}

void ProgressLine::Clear() {
  if (shown_ == 0) return;
  output_("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

}  // namespace tabrin::import
