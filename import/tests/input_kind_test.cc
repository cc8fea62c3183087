/*
 * Checks that the kind of an input is told from its first bytes alone. Each case pairs some
 * opening bytes with the kind expected, and a single test runs them all; whatever is neither a zip
 * signature nor markup counts as text, even blanks or binary bytes.
 */
#include "import/input_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace tabrin::import {
namespace {

struct Case {
  const char* situation;
  // A std::string and not a char pointer, because the zip cases hold zero bytes: they are built
  // with an explicit length (8 and 6), or the text would end at the first zero.
  std::string first_bytes;
  InputKind kind;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.situation; }

class InputKindTest : public ::testing::TestWithParam<Case> {};

TEST_P(InputKindTest, IsToldFromTheFirstBytes) {
  EXPECT_EQ(RecogniseInput(GetParam().first_bytes), GetParam().kind);
}

// The binary case splits its literal after \x7F because E is a hex digit and would otherwise be
// taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputKindTest,
    ::testing::Values(Case{"ZipArchive", std::string("PK\x03\x04\x14\0\0\0", 8), InputKind::kZip},
                      Case{"EmptyZipArchive", std::string("PK\x05\x06\0\0", 6), InputKind::kZip},
                      Case{"XmlStartingAtOnce", "<playerslist>", InputKind::kXml},
                      Case{"XmlWithDeclaration", "<?xml version=\"1.0\"?>", InputKind::kXml},
                      Case{"XmlAfterByteOrderMarkAndBlanks", "\xEF\xBB\xBF \r\n\t<playerslist>",
                           InputKind::kXml},
                      Case{"TextListWithHeader", "ID Number      Name", InputKind::kText},
                      Case{"TextListWithEmptyFirstLine", "\nID_NUMBER NAME", InputKind::kText},
                      Case{"OnlyBlanks", "   \n", InputKind::kText},
                      Case{"PkWithoutTheRestOfTheSignature", "PKZIP list", InputKind::kText},
                      Case{"BinaryBytes",
                           std::string("\x7F"
                                       "ELF\x02\x01",
                                       6),
                           InputKind::kText}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.situation); });

}  // namespace
}  // namespace tabrin::import
