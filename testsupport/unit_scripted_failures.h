// A FailureHandler for unit tests: records every report and answers from a
// script, one answer per report in order. Once the script runs out every
// answer is default, whatever the report offers: a report that offers
// neither retry nor default is recorded and answered default too, which the
// engine must survive.
#ifndef TABRIN_TESTSUPPORT_UNIT_SCRIPTED_FAILURES_H_
#define TABRIN_TESTSUPPORT_UNIT_SCRIPTED_FAILURES_H_

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/failure.h"

namespace tabrin::testsupport {

// Thrown by Unrecoverable so that a test can see it without the process
// ending.
struct UnrecoverableFailure : std::runtime_error {
  UnrecoverableFailure(unsigned long n, const std::string& text)
      : std::runtime_error(text), number(n) {}
  unsigned long number;
};

class ScriptedFailures : public data::FailureHandler {
 public:
  ScriptedFailures() = default;
  explicit ScriptedFailures(std::deque<data::Answer> script) : script_(std::move(script)) {}

  data::Answer Raise(const data::FailureReport& report) override {
    reports.push_back(report);
    if (!script_.empty()) {
      data::Answer a = script_.front();
      script_.pop_front();
      return a;
    }
    return data::Answer::kDefault;
  }
  [[noreturn]] void Unrecoverable(unsigned long number, std::string_view text,
                                  std::string_view /*routine*/) override {
    throw UnrecoverableFailure(number, std::string(text));
  }

  std::vector<data::FailureReport> reports;

 private:
  std::deque<data::Answer> script_;
};

}  // namespace tabrin::testsupport

#endif  // TABRIN_TESTSUPPORT_UNIT_SCRIPTED_FAILURES_H_
