/*
 * Compares the one-line summary of a finished import with the exact text expected. Each test
 * starts from the same clean January 2003 summary and changes only the fields it is about, so a
 * difference in the text can be traced to those fields.
 */
#include "import/import_summary.h"

#include <gtest/gtest.h>

namespace tabrin::import {
namespace {

ImportSummary Jan03() {
  ImportSummary s;
  s.players = 45016;
  s.table = "demo/FIDEEN03.dbf";
  s.layout = "FIDE standard list, 2002-2004 layout";
  s.period = "JAN03";
  s.read_ms = 420;
  s.index_ms = 96;  // 0.096 s
  return s;
}

TEST(ImportSummaryTest, CleanListSaysNothingWasChangedOrLeftOut) {
  EXPECT_EQ(SummaryLine(Jan03()),
            "45,016 players written to demo/FIDEEN03.dbf from FIDE standard list, 2002-2004 "
            "layout, JAN03; no characters converted; no lines skipped; 0.42 s, the index 0.10 s");
}

TEST(ImportSummaryTest, EveryChangeAndOmissionIsCounted) {
  ImportSummary s = Jan03();
  s.period.clear();
  // In the order converted, transliterated, unmappable: the summary must give 4, 2 and 1 in that
  // order.
  s.conversions = {4, 2, 1};
  s.damage.lines = 3;
  s.damage.first = {7, 19, 200};
  s.cuts = {{"OTIT", 3}, {"JUG", 1}};
  // From ten seconds on one decimal is expected: 12345 ms reads 12.3 s, where 420 ms reads 0.42 s.
  s.read_ms = 12345;
  EXPECT_EQ(SummaryLine(s),
            "45,016 players written to demo/FIDEEN03.dbf from FIDE standard list, 2002-2004 "
            "layout; 4 characters converted to code page 850, 2 transliterated, 1 without a "
            "reading written as ?; 3 damaged lines skipped (lines 7, 19, 200); 4 values cut to "
            "fit their field (OTIT 3, JUG 1); 12.3 s, the index 0.10 s");
}

TEST(ImportSummaryTest, ManyDamagedLinesNameTheFirst) {
  ImportSummary s = Jan03();
  s.players = 1;
  s.conversions.converted = 1;
  s.damage.lines = 1;
  s.damage.first = {9};
  EXPECT_NE(SummaryLine(s).find("1 player written"), std::string::npos);
  EXPECT_NE(SummaryLine(s).find("1 character converted"), std::string::npos);
  EXPECT_NE(SummaryLine(s).find("1 damaged line skipped (line 9)"), std::string::npos);
  // The count now exceeds the lines listed, 1200 against 5, so the wording must change from naming
  // the lines to naming the first of them.
  s.damage.lines = 1200;
  s.damage.first = {9, 10, 11, 12, 13};
  EXPECT_NE(
      SummaryLine(s).find("1,200 damaged lines skipped (the first at lines 9, 10, 11, 12, 13)"),
      std::string::npos);
}

}  // namespace
}  // namespace tabrin::import
