/*
 * Builds the closing line of an import from clauses joined by semicolons: each helper words one
 * part of the summary, and SummaryLine puts them in a fixed order. The conversions and the damage
 * always get a clause, if only to say there was none, while the period and the cuts appear only
 * when they are not empty.
 */
#include "import/import_summary.h"

#include "import/progress_line.h"

namespace tabrin::import {
namespace {

std::string Count(uint64_t n, const char* one, const char* many) {
  return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

// Hundredths below ten seconds (a small list takes a few of them), tenths
// above.
std::string Seconds(uint64_t ms) {
  // 9995 is the first value that would round to 10.00, so the change of precision comes there:
  // 9994 gives "9.99 s" and 9995 gives "10.0 s".
  if (ms < 9995) {
    const uint64_t hundredths = (ms + 5) / 10;
    const uint64_t frac = hundredths % 100;
    // The zero is padded by hand: 1040 ms is 104 hundredths, which must read "1.04" and not "1.4".
    return std::to_string(hundredths / 100) + (frac < 10 ? ".0" : ".") + std::to_string(frac) +
           " s";
  }
  const uint64_t tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string ConversionsPart(const Conversions& c) {
  if (c.converted == 0 && c.transliterated == 0 && c.unmappable == 0) {
    return "no characters converted";
  }
  // The converted count leads even when it is zero, since the other two phrases only continue it.
  std::string text = Count(c.converted, "character", "characters") + " converted to code page 850";
  if (c.transliterated > 0) text += ", " + GroupedNumber(c.transliterated) + " transliterated";
  if (c.unmappable > 0) {
    text += ", " + GroupedNumber(c.unmappable) + " without a reading written as ?";
  }
  return text;
}

std::string DamagePart(const DamageTally& damage) {
  if (damage.lines == 0) return "no lines skipped";
  std::string text = Count(damage.lines, "damaged line", "damaged lines") + " skipped (";
  text += damage.lines > damage.first.size() ? "the first at line" : "line";
  if (damage.first.size() > 1) text += 's';
  text += ' ';
  for (size_t i = 0; i < damage.first.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(damage.first[i]);
  }
  return text + ")";
}

// The total stands before the fields but is known only after the loop, so the fields gather in
// their own string: name 2 and title 1 give "3 values cut to fit their field (name 2, title 1)".
std::string CutsPart(const std::vector<std::pair<std::string, uint64_t>>& cuts) {
  uint64_t total = 0;
  std::string fields;
  for (const auto& [field, n] : cuts) {
    total += n;
    if (!fields.empty()) fields += ", ";
    fields += field + " " + GroupedNumber(n);
  }
  return Count(total, "value", "values") + " cut to fit their field (" + fields + ")";
}

}  // namespace

std::string SummaryLine(const ImportSummary& s) {
  std::string line =
      Count(s.players, "player", "players") + " written to " + s.table + " from " + s.layout;
  if (!s.period.empty()) line += ", " + s.period;
  line += "; " + ConversionsPart(s.conversions);
  line += "; " + DamagePart(s.damage);
  if (!s.cuts.empty()) line += "; " + CutsPart(s.cuts);
  line += "; " + Seconds(s.read_ms) + ", the index " + Seconds(s.index_ms);
  return line;
}

}  // namespace tabrin::import
