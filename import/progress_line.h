// The one line of progress an import shows on a terminal while it reads:
// players so far, how far through the file, and the rate, rewritten in
// place (a carriage return, the line, blanks over what the last one left)
// at most ten times a second, and wiped at the end so that the summary
// stands alone.
//
// The clock and the output are handed in, so that a test drives it with a
// clock of its own and reads what it wrote.
#ifndef TABRIN_IMPORT_PROGRESS_LINE_H_
#define TABRIN_IMPORT_PROGRESS_LINE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tabrin::import {

class ProgressLine {
 public:
  // Milliseconds since any fixed moment, never falling.
  using Clock = std::function<uint64_t()>;
  using Output = std::function<void(std::string_view)>;

  static constexpr uint64_t kIntervalMs = 100;

  // Starts the time of the rate now.
  ProgressLine(Clock clock, Output output);

  // Shows `players` read so far, `consumed` of `total` bytes (total 0: not
  // known, no percent shown), unless a line was shown less than
  // kIntervalMs ago (or the import began less than that ago).
  void Update(uint64_t players, uint64_t consumed, uint64_t total);
  // Wipes the line shown, if any; the cursor stands at the start of the
  // empty line.
  void Clear();

  // The text of the line (exposed for tests): "12,345 players, 40 %,
  // 61,725 players/s".
  static std::string Text(uint64_t players, uint64_t consumed, uint64_t total, uint64_t elapsed_ms);

 private:
  Clock clock_;
  Output output_;
  uint64_t start_ms_;
  uint64_t last_ms_;
  size_t shown_ = 0;  // characters of the line now shown
};

// 1234567 as "1,234,567".
std::string GroupedNumber(uint64_t n);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_PROGRESS_LINE_H_
