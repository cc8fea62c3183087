// Recognising a text list, then reading it line by line.
//
// The first line that is not blank decides:
//   - a header whose every label is known (the lists since 2012): the
//     columns are the header's (header_columns.h);
//   - another header of the lists of 2001-2012 ("ID_NUMBER", "CODE", "ID
//     number" with labels run together), or no header at all but a line
//     that starts with an ID: the columns are found from the data
//     (data_columns.h). The reader reads ahead kSampleLines lines, finds
//     the columns from them, then hands those lines over as it does the
//     rest;
//   - anything else is no FIDE text list.
// Blank lines are skipped wherever they stand.
#include "import/text_list.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "import/data_columns.h"
#include "import/header_columns.h"
#include "import/text_layout.h"
#include "import/text_line_parser.h"
#include "import/text_lines.h"

namespace tabrin::import {
namespace {

constexpr size_t kSampleLines = 1000;

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view FirstWord(std::string_view line) {
  size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = line.find(' ', b);
  return line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

bool StartsWithId(std::string_view line) {
  std::string_view w = FirstWord(line);
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A header of the lists of 2001-2012 ("ID_NUMBER", "CODE", or "ID number"
// with labels run together such as "TitlFed"), whose labels are not to be
// trusted for positions. A header of the lists since 2012 is tried first.
bool IsOldHeader(std::string_view line) {
  std::string_view w = FirstWord(line);
  return w == "ID_NUMBER" || w == "CODE" || w == "ID";
}

std::string PeriodIn(std::string_view header) {
  size_t i = 0;
  while (i < header.size()) {
    if (header[i] == ' ') {
      ++i;
      continue;
    }
    size_t b = i;
    while (i < header.size() && header[i] != ' ') ++i;
    if (IsPeriod(header.data() + b, i - b)) return std::string(header.substr(b, i - b));
  }
  return {};
}

std::string AtLine(uint64_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

class TextListReader : public ListReader {
 public:
  TextListReader(std::unique_ptr<TextLines> lines, TextLayout layout, std::string sample,
                 std::vector<std::pair<uint64_t, size_t>> sample_lines, size_t longest)
      : lines_(std::move(lines)),
        parser_(std::move(layout)),
        sample_(std::move(sample)),
        sample_lines_(std::move(sample_lines)) {
    info_ = InfoOf(parser_.layout(), longest);
  }

  const ListInfo& info() const override { return info_; }
  const Damage& damage() const override { return damage_; }
  const std::string& error() const override { return error_; }
  const Conversions& conversions() const override { return conversions_; }
  const ByteSource& source() const override { return lines_->source(); }

  Result Next(Player* out) override {
    out->Clear();
    std::string_view line;
    uint64_t number = 0;
    for (;;) {
      if (replayed_ < sample_lines_.size()) {
        size_t from = replayed_ == 0 ? 0 : sample_lines_[replayed_ - 1].second;
        number = sample_lines_[replayed_].first;
        line = std::string_view(sample_).substr(from, sample_lines_[replayed_].second - from);
        ++replayed_;
      } else {
        if (!sample_lines_.empty()) {
          // The sample is handed over; its memory is not needed again.
          std::string().swap(sample_);
          std::vector<std::pair<uint64_t, size_t>>().swap(sample_lines_);
          replayed_ = 0;
        }
        TextLines::Result r = lines_->Next(&line);
        if (r == TextLines::Result::kEnd) return Result::kEnd;
        if (r == TextLines::Result::kFailed) {
          error_ = lines_->error();
          return Result::kFailed;
        }
        number = lines_->line_number();
      }
      if (!IsBlank(line)) break;
    }
    out->line = number;
    if (!parser_.Parse(line, out, &damage_.what, &conversions_)) {
      damage_.line = number;
      return Result::kDamaged;
    }
    return Result::kPlayer;
  }

 private:
  std::unique_ptr<TextLines> lines_;
  TextLineParser parser_;
  ListInfo info_;
  // The lines read ahead to find the columns: their text one after the
  // other, and for each its number and where it ends in sample_.
  std::string sample_;
  std::vector<std::pair<uint64_t, size_t>> sample_lines_;
  size_t replayed_ = 0;
  Damage damage_;
  std::string error_;
  Conversions conversions_;
};

}  // namespace

std::unique_ptr<ListReader> OpenTextList(std::unique_ptr<ByteSource> source, std::string* error) {
  auto lines = std::make_unique<TextLines>(std::move(source));
  std::string_view line;
  TextLines::Result r;
  while ((r = lines->Next(&line)) == TextLines::Result::kLine && IsBlank(line)) {
  }
  if (r == TextLines::Result::kFailed) {
    *error = lines->error();
    return nullptr;
  }
  if (r == TextLines::Result::kEnd) {
    *error = AtLine(lines->line_number() + 1, "no rating list: the file holds no text");
    return nullptr;
  }
  uint64_t first = lines->line_number();
  if (std::optional<TextLayout> layout = LayoutFromHeader(line)) {
    return std::make_unique<TextListReader>(std::move(lines), std::move(*layout), std::string(),
                                            std::vector<std::pair<uint64_t, size_t>>(),
                                            line.size());
  }
  std::string period;
  std::string sample;
  std::vector<std::pair<uint64_t, size_t>> sample_lines;
  size_t longest = 0;
  auto keep = [&](std::string_view l) {
    sample.append(l);
    sample_lines.emplace_back(lines->line_number(), sample.size());
    longest = std::max(longest, l.size());
  };
  if (IsOldHeader(line)) {
    period = PeriodIn(line);
  } else if (StartsWithId(line)) {
    keep(line);
  } else {
    *error = AtLine(first, "no FIDE rating list: neither a header nor a player");
    return nullptr;
  }
  while (sample_lines.size() < kSampleLines) {
    r = lines->Next(&line);
    if (r == TextLines::Result::kFailed) {
      *error = lines->error();
      return nullptr;
    }
    if (r == TextLines::Result::kEnd) break;
    if (!IsBlank(line)) keep(line);
  }
  std::vector<std::string_view> views;
  size_t from = 0;
  for (const auto& [number, end] : sample_lines) {
    views.push_back(std::string_view(sample).substr(from, end - from));
    from = end;
  }
  std::string why;
  std::optional<TextLayout> layout = LayoutFromData(views, period, &why);
  if (!layout) {
    *error = AtLine(first, "no FIDE rating list: " + why);
    return nullptr;
  }
  return std::make_unique<TextListReader>(std::move(lines), std::move(*layout), std::move(sample),
                                          std::move(sample_lines), longest);
}

}  // namespace tabrin::import
