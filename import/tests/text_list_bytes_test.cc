// The bytes above 0x7F of the lists: the rule that tells code page 850 from
// ISO 8859-1 letters (name_bytes.h), on every such name of the January 2003
// list and on the cases the rule turns on.
#include <gtest/gtest.h>

#include "import/name_bytes.h"
#include "import/tests/text_list_test_support.h"

namespace tabrin::import {
namespace {

struct NameCase {
  const char* label;  // the name as a reader would say it
  const char* id;
  const char* name;  // bytes of code page 850
};

// Each line of jan03frl.txt with a byte above 0x7F, its name as imported.
constexpr NameCase kJan03Names[] = {
    {"MunizWithCp850NTilde", "2200937", "Acebal Mu\xA4iz, Antonio"},
    {"ArguinarizWithLatin1NTilde", "113280",
     "Argui\xA4"
     "ariz, Enrique"},
    {"NunezWithCp850NTilde", "2222264",
     "Casamitjana Nu\xA4"
     "ez, Andres"},
    {"CanoWithLatin1NTilde", "2230399", "Cubedo Ca\xA4o, Pablo"},
    {"JesusMWithCp850Ordinal", "2228700", "Del Barrio Gomez, Jesus M\xA6"},
    {"MontanoTypoKeepsCp850CapitalNTilde", "4401999",
     "Monta\xA5"
     "0, Henry"},
    {"JoseWithCp850EAcute", "2207306", "Perdomo Abad, Jos\x82"},
    {"TomasWithCp850AAcute", "2201038", "Perez Aleman, Pedro Tom\xA0s"},
    {"PenaWithCp850NTilde", "3404064",
     "Pe\xA4"
     "a, Carlos"},
    {"PenasUnsureByteReadAsLatin1ATilde", "2250314",
     "Pe\xC6"
     "as Fuster, Jaime"},
    {"AimeWithLatin1EAcute", "627321", "Poupar, Aim\x82"},
    {"GuntherWithCp850UUmlaut", "4691695", "Reimann, G\x81nther"},
    {"SkoienHavardWithCp850OSlashAndARing", "1503278", "Sk\x9Bien, H\x86vard"},
    {"VanoWithLatin1NTilde", "6900313", "Va\xA4o Perez, Jose"},
    {"GarciaWithCp850IAcute", "2210983",
     "Vieito Garc\xA1"
     "a, Victor Emilio"},
    {"NunusWithCp850NTilde", "3100405", "Walter, Nu\xA4us"},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class Jan03NameTest : public ::testing::TestWithParam<NameCase> {
 protected:
  static void SetUpTestSuite() { list_ = new ReadList(ReadText(Fixture("jan03frl_slice.txt"))); }
  static void TearDownTestSuite() { delete list_; }
  static ReadList* list_;
};
ReadList* Jan03NameTest::list_ = nullptr;

TEST_P(Jan03NameTest, NameIsImportedInCodePage850) {
  ASSERT_NE(list_->reader, nullptr) << list_->error;
  const Player* found = nullptr;
  for (const Player& p : list_->players) {
    if (p[Column::kId] == GetParam().id) found = &p;
  }
  ASSERT_NE(found, nullptr) << "no player " << GetParam().id << " in the slice";
  EXPECT_EQ((*found)[Column::kName], GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(EveryHighByteLineOfJanuary2003, Jan03NameTest,
                         ::testing::ValuesIn(kJan03Names),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(Jan03Conversions, CountsEachLatin1LetterItRewrote) {
  ReadList list = ReadText(Fixture("jan03frl_slice.txt"));
  ASSERT_NE(list.reader, nullptr) << list.error;
  // Arguinariz, Cano, Vano (0xF1), Aime (0xE9), Penas (0xE3); the twelve
  // code page 850 bytes stay as they are.
  EXPECT_EQ(list.reader->conversions().converted, 5u);
  EXPECT_EQ(list.reader->conversions().transliterated, 0u);
  EXPECT_EQ(list.reader->conversions().unmappable, 0u);
}

struct ByteCase {
  const char* label;
  const char* in;
  const char* out;
  size_t changed;
};

// Where a word starts a capital fits, after a letter a small one; the
// byte is read as code page 850 unless only ISO 8859-1 gives what fits.
constexpr ByteCase kByteCases[] = {
    {"AsciiStaysAsItIs", "Smith, John-Paul O'Neil", "Smith, John-Paul O'Neil", 0},
    {"Cp850SmallLetterAfterALetterStays", "M\x81ller", "M\x81ller", 0},
    {"Latin1SmallLetterAfterALetterBecomesCp850", "M\xFCller", "M\x81ller", 1},
    {"Latin1CapitalStartingAWordBecomesCp850", "\xC9mile", "\x90mile", 1},
    {"Cp850CapitalStartingAWordStays", "\xE9rsula", "\xE9rsula", 0},
    {"BothReadingsFitAndCp850Wins",
     "Stra\xE1"
     "e",
     "Stra\xE1"
     "e",
     0},
    {"NeitherReadingFitsAndCp850Wins",
     "Monta\xA5"
     "0",
     "Monta\xA5"
     "0",
     0},
    {"AfterAHyphenAWordStartsAgain", "Jean-\xC9mile", "Jean-\x90mile", 1},
    {"EachByteOfANameIsDecidedAlone", "P\xE9rez G\xF3mez", "P\x82rez G\xA2mez", 2},
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.label; }

class NameBytesTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(NameBytesTest, ReadsEachByteInTheCodePageThatFitsItsPlace) {
  NameBytes rule;
  std::string text = GetParam().in;
  EXPECT_EQ(rule.ToCodePage850(text.data(), text.size()), GetParam().changed);
  EXPECT_EQ(text, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Rule, NameBytesTest, ::testing::ValuesIn(kByteCases),
                         [](const ::testing::TestParamInfo<ByteCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(StrayHighByte, InAListSince2012GoesThroughTheSameRuleAndIsCounted) {
  std::string text = Fixture("rapid_feb14frl_slice.txt");
  size_t at = text.find("Aagaard, Jacob");
  ASSERT_NE(at, std::string::npos);
  text[at + 3] = '\xE4';   // "Aag\xE4ard" in ISO 8859-1: a-umlaut, or o-tilde in 850
  text[at + 10] = '\xE9';  // "J\xE9cob": e-acute only in ISO 8859-1
  ReadList list = ReadText(text);
  ASSERT_NE(list.reader, nullptr) << list.error;
  bool seen = false;
  for (const Player& p : list.players) {
    if (p[Column::kId] != "1401815") continue;
    seen = true;
    EXPECT_EQ(p[Column::kName],
              "Aag\xE4"
              "ard, J\x82"
              "cob");
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(list.reader->conversions().converted, 1u);
}

}  // namespace
}  // namespace tabrin::import
