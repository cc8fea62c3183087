// A list reader that hands out a script of results, for the tests of what
// comes after the readers: the table layout, the damaged-line policy, the
// summary. Its source reports the bytes "consumed" as one per result given.
#ifndef TABRIN_IMPORT_TESTS_SCRIPTED_LIST_READER_H_
#define TABRIN_IMPORT_TESTS_SCRIPTED_LIST_READER_H_

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/list_reader.h"

namespace tabrin::import {

class CountingSource : public ByteSource {
 public:
  long Read(char*, size_t) override { return 0; }
  const std::string& error() const override { return error_; }
  uint64_t consumed() const override { return consumed_; }
  uint64_t total() const override { return total_; }

  uint64_t consumed_ = 0;
  uint64_t total_ = 0;

 private:
  std::string error_;
};

class ScriptedListReader : public ListReader {
 public:
  struct Step {
    Result result = Result::kPlayer;
    Player player{};
    std::string what{};  // kDamaged: why; kFailed: the error
  };

  explicit ScriptedListReader(ListInfo info) : info_(std::move(info)) {}

  // A player of this list from (column, value) pairs, read at line `line`.
  void AddPlayer(uint64_t line, std::vector<std::pair<Column, std::string>> values) {
    Step step;
    step.player.line = line;
    for (auto& [c, v] : values) step.player[c] = std::move(v);
    steps_.push_back(std::move(step));
  }
  void AddDamaged(uint64_t line, std::string what) {
    Step step;
    step.result = Result::kDamaged;
    step.player.line = line;
    step.what = std::move(what);
    steps_.push_back(std::move(step));
  }
  void AddFailure(std::string error) {
    Step step;
    step.result = Result::kFailed;
    step.what = std::move(error);
    steps_.push_back(std::move(step));
  }
  void set_total(uint64_t total) { source_.total_ = total; }

  const ListInfo& info() const override { return info_; }
  Result Next(Player* out) override {
    out->Clear();
    if (steps_.empty()) return Result::kEnd;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    ++source_.consumed_;
    switch (step.result) {
      case Result::kPlayer:
        *out = std::move(step.player);
        break;
      case Result::kDamaged:
        damage_ = {step.player.line, step.what};
        break;
      case Result::kFailed:
        error_ = step.what;
        break;
      case Result::kEnd:
        break;
    }
    return step.result;
  }
  const Damage& damage() const override { return damage_; }
  const std::string& error() const override { return error_; }
  const Conversions& conversions() const override { return conversions_; }
  const ByteSource& source() const override { return source_; }

  Conversions conversions_;

 private:
  ListInfo info_;
  std::deque<Step> steps_;
  Damage damage_;
  std::string error_;
  CountingSource source_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_SCRIPTED_LIST_READER_H_
