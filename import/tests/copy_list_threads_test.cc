// The import on several threads against the import on one: the same table
// byte for byte, the same result, damaged lines, conversions and cuts, on
// the committed fixtures, on FIDE's real lists where they are at hand, and
// on a long made-up list with damaged lines and a failure far into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/copy_list.h"
#include "import/list_reader.h"
#include "import/memory_source.h"
#include "import/table_layout.h"
#include "import/tests/string_sink.h"
#include "import/tests/text_list_test_support.h"
#include "import/text_list.h"

namespace tabrin::import {
namespace {

// What one import leaves to compare. When the list cannot be opened, opened stays false and only
// error is filled in.
struct Imported {
  bool opened = false;
  std::string error;
  CopyResult result;
  std::string table;
  Conversions conversions;
  std::vector<uint64_t> cuts;
};

using Opener = std::unique_ptr<ListReader> (*)(const std::string& what, std::string* error);

// Each call makes a reader, a layout and a sink of its own, so two imports share nothing but the
// path or text they are given.
Imported Import(Opener open, const std::string& what, unsigned threads) {
  Imported out;
  std::unique_ptr<ListReader> reader = open(what, &out.error);
  if (reader == nullptr) return out;
  out.opened = true;
  TableLayout layout(reader->info());
  StringSink sink;
  tools::DbfWriter writer(sink, layout.fields(), TableLayout::kVersion,
                          TableLayout::kLanguageDriver);
  out.result = CopyList(*reader, layout, writer, nullptr, threads);
  writer.Finish();
  out.table = sink.bytes;
  // Conversions and cuts add up while the players are copied, so both are fetched after CopyList
  // has returned.
  out.conversions = reader->conversions();
  out.cuts = layout.cuts();
  return out;
}

void ExpectSame(const Imported& one, const Imported& many) {
  // A difference here ends the comparison, as one side would have nothing to compare.
  ASSERT_EQ(many.opened, one.opened) << many.error;
  EXPECT_EQ(many.result.outcome, one.result.outcome);
  EXPECT_EQ(many.result.Reason(), one.result.Reason());
  EXPECT_EQ(many.result.players, one.result.players);
  EXPECT_EQ(many.result.damage.lines, one.result.damage.lines);
  EXPECT_EQ(many.result.damage.first, one.result.damage.first);
  EXPECT_EQ(many.result.damage.first_damage.line, one.result.damage.first_damage.line);
  EXPECT_EQ(many.result.damage.first_damage.what, one.result.damage.first_damage.what);
  EXPECT_EQ(many.conversions.converted, one.conversions.converted);
  EXPECT_EQ(many.conversions.transliterated, one.conversions.transliterated);
  EXPECT_EQ(many.conversions.unmappable, one.conversions.unmappable);
  EXPECT_EQ(many.cuts, one.cuts);
  EXPECT_EQ(many.table.size(), one.table.size());
  // Compared inside EXPECT_TRUE so that a difference does not print both tables in full; the sizes
  // above give the first hint.
  EXPECT_TRUE(many.table == one.table) << "the tables differ";
}

std::unique_ptr<ListReader> OpenPath(const std::string& path, std::string* error) {
  return OpenList(path, error);
}

std::unique_ptr<ListReader> OpenText(const std::string& text, std::string* error) {
  // Short reads, so that lines are cut across them.
  return OpenTextList(std::make_unique<MemorySource>(text, 4093), error);
}

// label goes into the test's name, where GoogleTest takes only letters, digits and underscores, so
// a file name with its dot cannot serve.
struct ListFile {
  const char* label;
  const char* name;
  bool real;  // one of FIDE's real lists (else a committed fixture)
};

void PrintTo(const ListFile& f, std::ostream* os) { *os << f.name; }

class ThreadedCopyTest : public ::testing::TestWithParam<std::tuple<ListFile, unsigned>> {};

TEST_P(ThreadedCopyTest, WritesTheTableOfOneThread) {
  const auto& [file, threads] = GetParam();
  const std::string path =
      file.real ? RealList(file.name) : std::string(IMPORT_FIXTURES_DIR) + "/" + file.name;
  if (path.empty()) GTEST_SKIP() << "FIDE's real lists are not at hand (../shared/lists)";
  const Imported one = Import(OpenPath, path, 1);
  // Skips only when the single-threaded run cannot open the list. One that opens there but not for
  // the threaded run fails in ExpectSame.
  if (!one.opened) GTEST_SKIP() << "not read on this build: " << one.error;
  ExpectSame(one, Import(OpenPath, path, threads));
}

// 19 lists by 2 thread counts make 38 tests, with names such as Jan03SliceOn2Threads. One thread
// is not among the values, since each test runs it as its reference.
INSTANTIATE_TEST_SUITE_P(
    ListsOnTwoAndEightThreads, ThreadedCopyTest,
    ::testing::Combine(
        ::testing::Values(ListFile{"Jan03Slice", "jan03frl_slice.txt", false},
                          ListFile{"Jan01Slice", "jan01frl_slice.txt", false},
                          ListFile{"Oct01Slice", "oct01frl_slice.txt", false},
                          ListFile{"Blitz2013Slice", "blitz_jan13frl_slice.txt", false},
                          ListFile{"Rapid2014Slice", "rapid_feb14frl_slice.txt", false},
                          ListFile{"Reported2005To2012", "reported_2005_2012.txt", false},
                          ListFile{"ReportedCombinedFoa", "reported_combined_foa.txt", false},
                          ListFile{"ReportedCombinedLegacy", "reported_combined_legacy.txt", false},
                          ListFile{"ReportedSingleFoa", "reported_single_foa.txt", false},
                          ListFile{"ReportedCombinedXml", "reported_combined.xml", false},
                          ListFile{"ReportedSingleXml", "reported_single.xml", false},
                          ListFile{"TruncatedXml", "truncated.xml", false},
                          ListFile{"CombinedZip", "combined.zip", false},
                          ListFile{"TruncatedZip", "truncated.zip", false},
                          ListFile{"RealJan03", "jan03frl.txt", true},
                          ListFile{"RealJan01", "JAN01FRL.TXT", true},
                          ListFile{"RealOct01", "OCT01FRL.TXT", true},
                          ListFile{"RealBlitz2013", "blitz_jan13frl.txt", true},
                          ListFile{"RealRapid2014", "rapid_feb14frl.txt", true}),
        ::testing::Values(2u, 8u)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) + "On" +
             std::to_string(std::get<1>(info.param)) + "Threads";
    });

// The January 2003 slice's players over and over (some 5,000 lines, many
// blocks of a threaded copy), CRLF ends, with damaged lines and blank ones
// among them, and what it ends with.
std::string LongList(const std::string& ending) {
  const std::string slice = Fixture("jan03frl_slice.txt");
  // The first line end after ID_NUMBER closes the header, whatever lines stand above it; the byte
  // that follows begins the first player.
  const size_t header_end = slice.find('\n', slice.find("ID_NUMBER")) + 1;
  std::string text = slice.substr(0, header_end);
  std::vector<std::string> lines;
  for (size_t at = header_end; at < slice.size();) {
    size_t lf = slice.find('\n', at);
    // A last line without an end runs to the end of the slice; at then lands one past it, which
    // ends the loop.
    if (lf == std::string::npos) lf = slice.size();
    if (lf > at) lines.push_back(slice.substr(at, lf - at));
    at = lf + 1;
  }
  for (size_t n = 0; n < 25 * lines.size(); ++n) {
    // A copy, so that damage done to it does not come back in the next pass over lines.
    std::string line = lines[n % lines.size()];
    if (n % 250 == 5) line[3] = 'x';      // the ID is not a number
    if (n % 700 == 9) line.resize(20);    // cut short
    // The blank line goes in ahead of the player's line and does not replace it.
    if (n % 900 == 3) text += "   \r\n";  // blank
    text += line + "\r\n";
  }
  return text + ending;
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct Ending {
  const char* label;
  std::string text;
};

// Names the ending by its label, as text can be thousands of bytes long.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.label; }

class LongListTest : public ::testing::TestWithParam<std::tuple<Ending, unsigned>> {};

TEST_P(LongListTest, DamageAndFailuresAsOnOneThread) {
  const auto& [ending, threads] = GetParam();
  const std::string text = LongList(ending.text);
  const Imported one = Import(OpenText, text, 1);
  ASSERT_TRUE(one.opened) << one.error;
  // Asks for more damaged lines than the five whose numbers are kept, so that the full count and
  // the cut-off list of first numbers are both compared.
  ASSERT_GT(one.result.damage.lines, 5u);
  ExpectSame(one, Import(OpenText, text, threads));
}

// Each ending follows thousands of lines, so a threaded copy meets it many blocks into its work.
// The 60 short lines of TooManyDamagedLines come on top of about 28 damaged ones: 88 of some 5,060
// is 1.7 %, which is over the 1 % limit.
INSTANTIATE_TEST_SUITE_P(
    Endings, LongListTest,
    ::testing::Combine(::testing::Values(Ending{"ListEnds", ""},
                                         Ending{"LastLineWithoutEnd", " 1006274  't Jong, Ewoud"},
                                         Ending{"LineFarTooLong", std::string(5000, 'x') + "\r\n"},
                                         Ending{"TooManyDamagedLines",
                                                Repeated("1234 cut short\r\n", 60)}),
                       ::testing::Values(2u, 8u)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) + "On" +
             std::to_string(std::get<1>(info.param)) + "Threads";
    });

}  // namespace
}  // namespace tabrin::import
