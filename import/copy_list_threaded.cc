#include "import/copy_list_threaded.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "data/on_threads.h"
#include "import/split_lines.h"

namespace tabrin::import {
namespace {

// A block holds at most about this many bytes of lines, of values read and
// of records made: a line, a value or a record may be far longer than
// usual, and the blocks in flight must stay small whatever they hold.
constexpr size_t kBlockBytes = size_t{1} << 18;

struct Block {
  struct Line {
    size_t end;  // in text
    uint64_t number;
  };

  uint64_t sequence = 0;
  // Read: the lines one after the other (a reader with split_lines()), or
  // the values of the players (any other reader: each player's
  // kColumnCount values one after the other, in `text` up to their ends),
  // and the damaged lines among them. Packed so rather than as Players: the
  // reading thread writes one run of bytes, not a Player of strings in
  // memory that another thread had last.
  std::string text;
  std::vector<Line> lines;
  std::vector<uint32_t> value_ends;
  size_t player_count = 0;
  std::vector<ListReader::Damage> damages;  // in the list's order
  bool last = false;                        // the list ends, or fails, in this block
  bool failed = false;
  std::string error;
  uint64_t consumed = 0;
  uint64_t total = 0;
  // Made from them: the records' bytes, and what was counted on the way.
  std::string records;
  uint32_t record_count = 0;
  std::vector<uint64_t> cuts;
  Conversions conversions;

  void Reset() {
    text.clear();
    lines.clear();
    value_ends.clear();
    player_count = 0;
    damages.clear();
    last = failed = false;
    error.clear();
    records.clear();
    record_count = 0;
    std::fill(cuts.begin(), cuts.end(), 0);
    conversions = Conversions();
  }
};

// What a thread that reads or makes records keeps from block to block.
struct Scratch {
  Player player;
  TableLayout::PlayerViews views;
  std::vector<std::string_view> values;
};

class Pipeline {
 public:
  Pipeline(ListReader& reader, TableLayout& layout, tools::DbfWriter& writer,
           const ProgressCallback& progress, unsigned threads)
      : reader_(reader),
        split_(reader.split_lines()),
        layout_(layout),
        writer_(writer),
        progress_(progress),
        makers_(threads - 2) {
    const size_t record = std::max<size_t>(1, writer.record_length());
    items_ = std::clamp<size_t>(kBlockBytes / record, 1, kBlockItems);
    const size_t count = std::max<size_t>(4, kBlocksPerThread * threads);
    for (size_t i = 0; i < count; ++i) {
      blocks_.push_back(std::make_unique<Block>());
      free_.push_back(blocks_.back().get());
    }
    made_.assign(count, nullptr);
  }

  CopyResult Run() {
    CopyResult result;
    data::OnThreads(makers_ + 2, [&](unsigned t) {
      try {
        if (t == 0) {
          Write(&result);
        } else if (t == 1) {
          Read();
        } else {
          Make();
        }
      } catch (...) {
        Stop();
        throw;
      }
    });
    return result;
  }

 private:
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    free_cv_.notify_all();
    read_cv_.notify_all();
    made_cv_.notify_all();
  }

  // Waits on `cv` until `ready`, counted in *waiting meanwhile: a thread
  // that hands a block on wakes another only where one waits, which spares
  // a system call for most blocks.
  template <typename Ready>
  static void Wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   unsigned* waiting, Ready ready) {
    while (!ready()) WaitOnce(cv, lock, waiting);
  }
  static void WaitOnce(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                       unsigned* waiting) {
    ++*waiting;
    cv.wait(lock);
    --*waiting;
  }

  // The reading thread.
  void Read() {
    Scratch scratch;
    for (uint64_t sequence = 0;; ++sequence) {
      Block* block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_ && free_.empty()) {
          if (!MakeOneRead(lock, &scratch)) WaitOnce(free_cv_, lock, &free_waiting_);
        }
        if (stop_) return;
        block = free_.back();
        free_.pop_back();
      }
      block->Reset();
      block->sequence = sequence;
      if (split_ != nullptr) {
        ReadLines(block);
      } else {
        ReadPlayers(block, &scratch);
      }
      block->consumed = reader_.source().consumed();
      block->total = reader_.source().total();
      std::lock_guard<std::mutex> lock(mutex_);
      read_.push_back(block);
      // A thread that only makes records takes it where one waits, else
      // the writing thread does while it waits.
      if (read_waiting_ > 0) {
        read_cv_.notify_one();
      } else if (made_waiting_ > 0) {
        made_cv_.notify_one();
      }
      if (block->last) {
        reading_done_ = true;
        read_cv_.notify_all();
        return;
      }
    }
  }

  void ReadLines(Block* block) {
    while (block->lines.size() < items_ && block->text.size() < kBlockBytes) {
      std::string_view line;
      uint64_t number = 0;
      switch (split_->NextLine(&line, &number)) {
        case SplitLines::Result::kLine:
          block->text.append(line);
          block->lines.push_back({block->text.size(), number});
          continue;
        case SplitLines::Result::kFailed:
          block->failed = true;
          block->error = reader_.error();
          break;
        case SplitLines::Result::kEnd:
          break;
      }
      block->last = true;
      return;
    }
  }

  void ReadPlayers(Block* block, Scratch* scratch) {
    while (block->player_count + block->damages.size() < items_ &&
           block->text.size() < kBlockBytes) {
      switch (reader_.Next(&scratch->player)) {
        case ListReader::Result::kPlayer:
          Pack(scratch->player, block);
          continue;
        case ListReader::Result::kDamaged:
          block->damages.push_back(reader_.damage());
          continue;
        case ListReader::Result::kFailed:
          block->failed = true;
          block->error = reader_.error();
          break;
        case ListReader::Result::kEnd:
          break;
      }
      block->last = true;
      return;
    }
  }

  // The player's values behind the block's others, in one copy each.
  static void Pack(const Player& player, Block* block) {
    size_t bytes = 0;
    for (const std::string& v : player.values) bytes += v.size();
    size_t at = block->text.size();
    block->text.resize(at + bytes);
    char* out = block->text.data();
    std::array<uint32_t, kColumnCount> ends;
    for (size_t i = 0; i < kColumnCount; ++i) {
      const std::string& v = player.values[i];
      std::memcpy(out + at, v.data(), v.size());
      at += v.size();
      ends[i] = static_cast<uint32_t>(at);
    }
    block->value_ends.insert(block->value_ends.end(), ends.begin(), ends.end());
    ++block->player_count;
  }

  // A thread that makes records.
  void Make() {
    Scratch scratch;
    for (;;) {
      Block* block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        Wait(read_cv_, lock, &read_waiting_,
             [&] { return stop_ || !read_.empty() || reading_done_; });
        if (stop_ || read_.empty()) return;
        block = read_.front();
        read_.pop_front();
      }
      MakeRecords(block, &scratch);
      std::lock_guard<std::mutex> lock(mutex_);
      Made(block);
    }
  }

  void Made(Block* block) {
    made_[block->sequence % made_.size()] = block;
    if (made_waiting_ > 0) made_cv_.notify_one();
  }

  // With `lock` held: makes the records of the block read first whose
  // records no thread makes yet, if there is one, for a thread that would
  // otherwise wait (every thread does, so that two threads on two
  // processors share the making as several do on several). Holds the lock
  // again when it returns.
  bool MakeOneRead(std::unique_lock<std::mutex>& lock, Scratch* scratch) {
    if (read_.empty()) return false;
    Block* block = read_.front();
    read_.pop_front();
    lock.unlock();
    MakeRecords(block, scratch);
    lock.lock();
    Made(block);
    return true;
  }

  template <typename Values>
  void AddRecord(const Values& player, Block* block, Scratch* scratch) {
    layout_.Fill(player, &scratch->values, &block->cuts);
    writer_.AppendRecord(scratch->values, &block->records);
    ++block->record_count;
  }

  void MakeRecords(Block* block, Scratch* scratch) {
    block->records.reserve(items_ * writer_.record_length());
    if (split_ != nullptr) {
      size_t from = 0;
      for (const Block::Line& line : block->lines) {
        const std::string_view text(block->text.data() + from, line.end - from);
        from = line.end;
        ListReader::Damage damage;
        if (split_->ParseLine(text, line.number, &scratch->player, &damage, &block->conversions) ==
            ListReader::Result::kPlayer) {
          AddRecord(scratch->player, block, scratch);
        } else {
          block->damages.push_back(std::move(damage));
        }
      }
      return;
    }
    size_t from = 0;
    const uint32_t* end = block->value_ends.data();
    for (size_t i = 0; i < block->player_count; ++i) {
      for (std::string_view& v : scratch->views) {
        v = std::string_view(block->text.data() + from, *end - from);
        from = *end++;
      }
      AddRecord(scratch->views, block, scratch);
    }
  }

  // The calling thread: the blocks in their order.
  void Write(CopyResult* result) {
    Scratch scratch;
    for (uint64_t sequence = 0;; ++sequence) {
      Block* block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        Block*& slot = made_[sequence % made_.size()];
        while (!stop_ && slot == nullptr) {
          if (!MakeOneRead(lock, &scratch)) WaitOnce(made_cv_, lock, &made_waiting_);
        }
        if (stop_) return;
        block = slot;
        slot = nullptr;
      }
      const bool ended = Take(*block, result);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(block);
        if (free_waiting_ > 0) free_cv_.notify_one();
      }
      if (ended) {
        Stop();
        return;
      }
    }
  }

  // Takes one block as CopyList takes its players and damaged lines on one
  // thread; true when the copy ends with it.
  bool Take(const Block& block, CopyResult* result) {
    using Outcome = CopyResult::Outcome;
    for (const ListReader::Damage& damage : block.damages) result->damage.Add(damage);
    if (result->players + block.record_count > UINT32_MAX) {
      result->outcome = Outcome::kTooMany;
      return true;
    }
    writer_.AddRecords(block.records, block.record_count);
    if (!writer_.ok()) {
      result->outcome = Outcome::kWriteFailed;
      return true;
    }
    layout_.AddCuts(block.cuts);
    if (split_ != nullptr) split_->AddConversions(block.conversions);
    const uint64_t before = result->players;
    result->players += block.record_count;
    if (progress_) {
      for (uint64_t at = (before / kProgressStride + 1) * kProgressStride; at <= result->players;
           at += kProgressStride) {
        progress_({at, block.consumed, block.total});
      }
    }
    if (block.failed) {
      result->outcome = Outcome::kListFailed;
      result->error = block.error;
      return true;
    }
    return block.last;
  }

  ListReader& reader_;
  SplitLines* split_;
  TableLayout& layout_;
  tools::DbfWriter& writer_;
  const ProgressCallback& progress_;
  const unsigned makers_;  // threads that only make records
  size_t items_ = 0;       // the most players (and damaged lines) in a block

  std::vector<std::unique_ptr<Block>> blocks_;
  std::mutex mutex_;
  std::condition_variable free_cv_;  // a block is free, or stop_
  std::condition_variable read_cv_;  // a block is read, or reading_done_, or stop_
  std::condition_variable made_cv_;  // a block's records are made, or stop_
  std::vector<Block*> free_;
  std::deque<Block*> read_;
  std::vector<Block*> made_;  // at sequence % size
  unsigned free_waiting_ = 0;
  unsigned read_waiting_ = 0;
  unsigned made_waiting_ = 0;
  bool reading_done_ = false;
  bool stop_ = false;
};

}  // namespace

CopyResult CopyListOnThreads(ListReader& reader, TableLayout& layout, tools::DbfWriter& writer,
                             const ProgressCallback& progress, unsigned threads) {
  return Pipeline(reader, layout, writer, progress, std::max(threads, 2u)).Run();
}

}  // namespace tabrin::import
