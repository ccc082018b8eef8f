// Morse to text: whole runs on real files, checked against the known text
// bodies and against words built here from a Morse table of our own; and
// the word reader and the decoding of a word on their own.

#include "channels/text_channel.h"
#include "conversion/decoder.h"
#include "conversion/driver.h"
#include "conversion/input_file.h"
#include "temp_folder.h"
#include "tests/model/morse_rules.h"
#include "whole_run.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string TextFile(std::string_view body) {
  return std::string(Header) + "+" + std::string(body) + "}";
}

// The code in turn of the model's table, with the character that it
// decodes to.
std::pair<char, std::string_view> CodeInTurn(std::size_t i) {
  const std::size_t k = i % model::MorseCodes.size();
  return {model::Lower(model::CodedCharacters[k]), model::MorseCodes[k]};
}

// `count` tokens, each closed by its "/", going through the whole table in turn.
std::string MorseTokens(std::size_t count) {
  std::string morse;
  for (std::size_t i = 0; i < count; ++i) {
    morse += CodeInTurn(i).second;
    morse += '/';
  }
  return morse;
}

// The text of MorseTokens(count) as the first word of the text.
std::string FirstWordText(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += CodeInTurn(i).first;
  }
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Blanks, tabs, CRs and LFs in turn.
std::string Layout(std::size_t count) { return Cycled(" \t\r\n", count); }

class DecoderRun : public TempFolderTest {
protected:
  static RunResult Convert(std::string_view input) { return RunWholeConversion(input, "Z M\n"); }
};

class DecoderCaseRun : public DecoderRun, public ::testing::WithParamInterface<ConversionCase> {};

// An old "vystup.rtf", longer than any body here, is in place before every
// run: a normal run replaces it whole, a stopped run leaves none.
TEST_P(DecoderCaseRun, WritesTheBodyOrStops) {
  const ConversionCase& decoderCase = GetParam();
  WriteFile("vystup.rtf", std::string(2000, 'x'));
  RunResult result = Convert(decoderCase.input);
  if (decoderCase.body) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Prompt);
    ASSERT_TRUE(result.output.has_value());
    EXPECT_EQ(*result.output, TextFile(*decoderCase.body));
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, std::string(Prompt) + std::string(StopLine));
    EXPECT_FALSE(result.output.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DecoderCaseRun,
    ::testing::Values(ConversionCase{"SosAndDigits", ".../---/...//.----/..---//", "Sos 12 "},
                      ConversionCase{"TwoWords", ".-/-...//-.-./-..//", "Ab cd "},
                      ConversionCase{"SentenceMark", ".-/-...///-.-.//", "Ab . C "},
                      ConversionCase{"SentenceMarkBeforeLongerWord", ".-/-...///-.-./-..//",
                                     "Ab . Cd "},
                      ConversionCase{"LeadingSentenceMarks", "////.-//", ". . . . A "},
                      ConversionCase{"SlashAlone", "/", ". "},
                      ConversionCase{"DigitsKeepCapitalWaiting", "-----/----.//.-//", "09 A "},
                      ConversionCase{"MarkInsideWord", ".-/@/-...//-.-.//", "A.b C "},
                      ConversionCase{"UnknownCode", "..--..//", "? "}),
    CaseName);

// Blanks, tabs and line breaks are layout wherever they stand.
INSTANTIATE_TEST_SUITE_P(
    Layout, DecoderCaseRun,
    ::testing::Values(ConversionCase{"WordsOnLines", ".../---/...//\n.-//", "Sos a "},
                      ConversionCase{"BlankAfterSlash", ".../ ---/\r\n...//", "Sos "},
                      ConversionCase{"LineBreakBetweenCodes", ".-/\r\n-...//", "Ab "},
                      ConversionCase{"LayoutInsideCode", ". -/-\n.\t.\r. / /", "Ab "},
                      ConversionCase{"LayoutBetweenSlashes", ".-/ / /.-//", "A . A "},
                      ConversionCase{"ByteOrderMarkAtStart", "\xEF\xBB\xBF.-//", "A "},
                      ConversionCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", ""},
                      ConversionCase{"ByteOrderMarkLaterIsACode", ".-//\xEF\xBB\xBF.-//", "A ? "},
                      ConversionCase{"PartOfByteOrderMark", "\xEF\xBB.-//", "? "}),
    CaseName);

// Input that ends right after a token's "/" ends the word with that token.
INSTANTIATE_TEST_SUITE_P(LastLetter, DecoderCaseRun,
                         ::testing::Values(ConversionCase{"WordWithoutSecondSlash",
                                                          "-.-./..../.-/-/", "Chat "},
                                           ConversionCase{"OneLetter", ".-/", "A "},
                                           ConversionCase{"SentenceMarkToken", ".-/@/", "A. "},
                                           ConversionCase{"UnknownCode", "...---.../", "? "},
                                           ConversionCase{"AfterAWord", ".-//-.../", "A b "},
                                           ConversionCase{"EndOfDataByte", ".-/\x1a.-", "A "},
                                           ConversionCase{"LayoutAfter", ".-/-.../\r\n  ", "Ab "}),
                         CaseName);

// A token holds up to nine bytes of any kind; the tenth stops the run.
INSTANTIATE_TEST_SUITE_P(
    TokenLength, DecoderCaseRun,
    ::testing::Values(
        ConversionCase{"NineDots", ".........//", "? "},
        ConversionCase{"NineBytesAfterLetter", ".-/-.-.-.-.-//", "A? "},
        ConversionCase{"NineSignsAndLayout", "....\n \t.....//", "? "},
        ConversionCase{"NineZeroBytes", ".-/" + std::string(9, '\0') + "//", "A? "},
        ConversionCase{"TenDots", "..........//", std::nullopt},
        ConversionCase{"TenDotsAfterWord", ".-//..........//", std::nullopt},
        ConversionCase{"TenOtherBytes", "abcdefghij//", std::nullopt},
        ConversionCase{"TenSignsAcrossALine", ".....\r\n.....//", std::nullopt},
        // Eight bytes of signs at a time: the tenth dot is the fourth byte of
        // the second eight.
        ConversionCase{"TenthSignAmongEightSigns", "-/..........//.-/.-//", std::nullopt},
        ConversionCase{"LayoutIsNoSign", ".-//" + std::string(200, ' ') + ".//", "A e "}),
    CaseName);

// The input ends cleanly right after a "/", however much layout follows;
// inside a letter it stops the run.
INSTANTIATE_TEST_SUITE_P(
    InputEnd, DecoderCaseRun,
    ::testing::Values(ConversionCase{"LineFeedAfterLastToken", ".-/-.../\n", "Ab "},
                      ConversionCase{"CrLfAfterWord", ".-//\r\n", "A "},
                      ConversionCase{"CrLfAfterEndingToken", ".-/\r\n", "A "},
                      ConversionCase{"CrLfAfterSentenceMark", ".-///\r\n", "A . "},
                      ConversionCase{"LongLayoutAfterWord", ".-//" + Layout(1000), "A "},
                      ConversionCase{"Empty", "", ""}, ConversionCase{"LayoutOnly", " \t\r\n", ""},
                      ConversionCase{"LongLayoutOnly", Layout(1000), ""},
                      ConversionCase{"LayoutStartsNextWord", ".-//\n.-//", "A a "},
                      ConversionCase{"LayoutBetweenWords", ".-//\r\n//", "A . . "},
                      ConversionCase{"NoSlashAtEnd", ".-//.-", std::nullopt},
                      ConversionCase{"LayoutAfterOpenToken", ".-//.- \n", std::nullopt},
                      ConversionCase{"TokenAfterLayout", ".-//\n.-", std::nullopt},
                      ConversionCase{"EndOfDataByteAfterWord", ".-//\x1a..........//", "A "},
                      ConversionCase{"EndOfDataByteAfterToken", ".-/-.../\x1a.-", "Ab "},
                      ConversionCase{"EndOfDataByteAtStart", "\x1a.-//", ""},
                      ConversionCase{"EndOfDataByteInsideToken", ".-//.-\x1a/", std::nullopt}),
    CaseName);

// A word may count up to 48 tokens; the 49th counted one stops the run.
INSTANTIATE_TEST_SUITE_P(
    WordLength, DecoderCaseRun,
    ::testing::Values(
        ConversionCase{"Tokens36", MorseTokens(36) + "/", FirstWordText(36) + " "},
        ConversionCase{"Tokens37", MorseTokens(37) + "/", FirstWordText(37) + " "},
        ConversionCase{"Tokens48", MorseTokens(48) + "/", FirstWordText(48) + " "},
        ConversionCase{"Tokens48ThenWord", MorseTokens(48) + "/.-//", FirstWordText(48) + " a "},
        ConversionCase{"Tokens48EndingInput", MorseTokens(48), FirstWordText(48) + " "},
        ConversionCase{"Tokens48WithLayout", Repeated(".-/\r\n ", 48) + "/",
                       "A" + Repeated("a", 47) + " "},
        ConversionCase{"Tokens49EndingInput", MorseTokens(49), std::nullopt},
        ConversionCase{"Tokens49", MorseTokens(49) + "/", std::nullopt},
        ConversionCase{"Tokens50EndingInput", MorseTokens(50), std::nullopt},
        ConversionCase{"Tokens1000", MorseTokens(1000) + "/", std::nullopt},
        // Enough text before the long word that whole blocks already reached the file.
        ConversionCase{"Tokens49AfterLongBody", Repeated(".-/-...//", 80) + MorseTokens(49) + "/",
                       std::nullopt}),
    CaseName);

TEST_F(DecoderRun, WorkedExampleFileHoldsExactlyTheFrameAndBody) {
  RunResult result = Convert(".../---/...//.----/..---//");
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(result.output.has_value());
  EXPECT_EQ(*result.output, "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+Sos 12 }");
  EXPECT_EQ(result.output->size(), 55U);
}

TEST_F(DecoderRun, EmptyInputGivesFrameOnly) {
  RunResult result = Convert("");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, Prompt);
  ASSERT_TRUE(result.output.has_value());
  EXPECT_EQ(*result.output, "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+}");
}

// A run that ends with a capital pending, or stops inside a word, leaves
// nothing behind for the next one.
TEST_F(DecoderRun, EveryRunStartsAfresh) {
  RunResult first = Convert("-----//");
  RunResult stopped = Convert(MorseTokens(30) + "..........//");
  RunResult last = Convert(".-/-.../");
  EXPECT_EQ(first.output, TextFile("0 "));
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(last.output, TextFile("Ab "));
}

// The reader on its own, on an opened "vstup.txt".
using DecoderInput = ConverterInputTest;

struct ReadWordCase {
  std::string name;
  std::string input;
  bool capitalBefore;
  std::string text;
  bool capitalAfter;
};

// One word read and decoded; only a letter at the first place of a word
// takes the pending capital.
TEST_F(DecoderInput, ReadsAndDecodesOneWord) {
  const ReadWordCase cases[] = {
      {"EndedByEmptyToken", ".-/-...//", true, "Ab", false},
      {"NoCapitalPending", ".-/-...//", false, "ab", false},
      {"SentenceMarkWord", "/", false, ".", true},
      {"OneTokenEndingInput", ".-/", true, "A", false},
      {"LastTokenBeforeLayout", ".-/-.../\r\n", true, "Ab", false},
      {"LayoutInsideToken", ".-/ \t-//", false, "at", false},
      {"LayoutAfterWord", ".-/-...//\n\n", false, "ab", false},
      {"MarkInsideWord", ".-/@/-...//", false, "a.b", true},
      {"MarkFirst", "@/.-//", true, ".a", true},
      {"LastLetterAndDigit", "--../----.//", true, "Z9", false},
      {"DigitFirst", "-----/.-//", true, "0a", true},
      {"UnknownFirst", "..--../.-//", true, "?a", true},
      {"OtherSignsAreNoCode", "x/@@/A/.@/@-//", true, "?????", true},
      {"SixSignsAreNoCode", "....../.........//", false, "??", false},
      {"WholeTable", MorseTokens(36) + "/", false, "abcdefghijklmnopqrstuvwxyz0123456789", false},
  };
  for (const ReadWordCase& readCase : cases) {
    SCOPED_TRACE(readCase.name);
    Open(readCase.input);
    word.CapitalNext = readCase.capitalBefore;
    ASSERT_TRUE(ReadMorseWord(input, word));
    ASSERT_EQ(word.WordLength, static_cast<std::int32_t>(readCase.text.size()));
    WordTextBuffer& text = word.WordText;
    text.fill('#');
    MorseWordToText(word);
    EXPECT_EQ(std::string(text.data(), readCase.text.size()), readCase.text);
    EXPECT_EQ(text[readCase.text.size()], '#');
    EXPECT_EQ(word.CapitalNext, readCase.capitalAfter);
    EXPECT_FALSE(ReadMorseWord(input, word));
  }
}

} // namespace
