// Text to notes: whole runs on real files, checked against the known note
// bodies and against a model of the encoder built here from its rules; and
// the word reader, the generator and the note rendering on their own.

#include "channels/text_channel.h"
#include "conversion/driver.h"
#include "conversion/encoder.h"
#include "conversion/input_file.h"
#include "temp_folder.h"
#include "tests/model/morse_rules.h"
#include "whole_run.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string NotesFile(std::string_view body) {
  return std::string(Header) + "+" + std::string(body) + "*}";
}

// The encoder from its rules, for text without a byte 26: words are runs of
// bytes between blanks, every byte of a word is a token, and each dot or
// dash takes the next draw of a generator that starts at 0.
class NoteModel {
public:
  std::uint32_t Draw(std::uint32_t n) { return generator_.Draw(n); }

  std::string Body(std::string_view text) {
    std::string body;
    std::size_t i = 0;
    for (;;) {
      while (i < text.size() && text[i] == ' ') {
        ++i;
      }
      if (i == text.size()) {
        return body;
      }
      for (; i < text.size() && text[i] != ' '; ++i) {
        body += Notes(text[i]);
        body += '/';
      }
      body += '/';
    }
  }

private:
  std::string Notes(char byte) {
    char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    if (upper == '.') {
      return {};
    }
    if (upper == '\\' || upper == '{' || upper == '}') {
      return {'\\', upper};
    }
    std::optional<std::string_view> code = model::CodeOf(upper);
    std::string notes = code ? std::string(*code) : std::string(1, upper);
    for (char& symbol : notes) {
      if (symbol == '.') {
        symbol = "defgahklmn"[Draw(10)];
      } else if (symbol == '-') {
        symbol = "DEFGAHKLMN"[Draw(10)];
      }
    }
    return notes;
  }

  model::NoteGenerator generator_;
};

std::string ModelBody(std::string_view text) { return NoteModel().Body(text); }

// Letters and digits in turn, so that a long word goes through every code.
std::string LongWord(std::size_t length) {
  return Cycled("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", length);
}

class EncoderRun : public TempFolderTest {
protected:
  static RunResult Convert(std::string_view input) { return RunWholeConversion(input, "DO M\n"); }

  static void ExpectConverted(const RunResult& result, std::string_view body) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Prompt);
    ASSERT_TRUE(result.output.has_value());
    EXPECT_EQ(*result.output, NotesFile(body));
  }

  static void ExpectStopped(const RunResult& result) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, std::string(Prompt) + std::string(StopLine));
    EXPECT_FALSE(result.output.has_value());
  }
};

class EncoderCaseRun : public EncoderRun, public ::testing::WithParamInterface<ConversionCase> {};

// An old "vystup.rtf", longer than any body here, is in place before every
// run: a normal run replaces it whole, a stopped run leaves none.
TEST_P(EncoderCaseRun, WritesTheBodyOrStops) {
  const ConversionCase& encoderCase = GetParam();
  WriteFile("vystup.rtf", std::string(2000, 'x'));
  RunResult result = Convert(encoderCase.input);
  if (encoderCase.body) {
    ExpectConverted(result, *encoderCase.body);
  } else {
    ExpectStopped(result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, EncoderCaseRun,
    ::testing::Values(ConversionCase{"Sos", "SOS", "ddm/FFK/geg//"},
                      ConversionCase{"SosAndDigit", "SOS 1", "ddm/FFK/geg//aDADM//"},
                      ConversionCase{"ExtraBlanks", "  HI  THERE", "ddmf/fk//G/egad/a/dMd/f//"},
                      ConversionCase{"SingleBlanks", "HI THERE", "ddmf/fk//G/egad/a/dMd/f//"},
                      ConversionCase{"LowerCase", "hi", "ddmf/fk//"},
                      ConversionCase{"UpperCase", "HI", "ddmf/fk//"},
                      ConversionCase{"FullStopIsEmptyToken", "E.", "d///"},
                      ConversionCase{"HyphenIsDash", "A-B", "dD/M/Ffkg//"},
                      ConversionCase{"Digit", "0", "DDMFF//"},
                      ConversionCase{"LineBreakBytesAreTokens", "SOS\r\n", "ddm/FFK/geg/\r/\n//"}),
    CaseName);

// The end of the input is never a word of its own; only blanks are skipped.
INSTANTIATE_TEST_SUITE_P(
    InputEnd, EncoderCaseRun,
    ::testing::Values(ConversionCase{"NoBlank", "AB", "dD/Mffk//"},
                      ConversionCase{"OneBlank", "AB ", "dD/Mffk//"},
                      ConversionCase{"TwoBlanks", "AB  ", "dD/Mffk//"},
                      ConversionCase{"LeadingBlanks", "   AB", "dD/Mffk//"},
                      ConversionCase{"Empty", "", ""}, ConversionCase{"BlanksOnly", "    ", ""},
                      ConversionCase{"LineFeed", "AB\n", "dD/Mffk/\n//"},
                      ConversionCase{"BlankThenLineFeed", "AB \n", "dD/Mffk//\n//"}),
    CaseName);

// The text's own backslashes and braces must not act in the document.
INSTANTIATE_TEST_SUITE_P(
    RtfControlBytes, EncoderCaseRun,
    ::testing::Values(ConversionCase{"Backslash", "\\", "\\\\//"},
                      ConversionCase{"OpeningBrace", "{", "\\{//"},
                      ConversionCase{"ClosingBrace", "}", "\\}//"},
                      ConversionCase{"ClosingBraceBetweenLetters", "A}B", "dD/\\}/Mffk//"},
                      ConversionCase{"AllThreeInOneWord", "{\\}", "\\{/\\\\/\\}//"},
                      ConversionCase{"ControlWordStaysText", "\\par;", ModelBody("\\par;")}),
    CaseName);

// A word with its ending blank may take 49 places; the 50th stops the run.
INSTANTIATE_TEST_SUITE_P(
    WordLength, EncoderCaseRun,
    ::testing::Values(
        ConversionCase{"Chars36EndingInput", LongWord(36), ModelBody(LongWord(36))},
        ConversionCase{"Chars37EndingInput", LongWord(37), ModelBody(LongWord(37))},
        ConversionCase{"Chars49EndingInput", LongWord(49), ModelBody(LongWord(49))},
        ConversionCase{"Chars49AfterBlanks", "   " + LongWord(49), ModelBody(LongWord(49))},
        ConversionCase{"Chars49AfterWords", "SOS HI " + LongWord(49),
                       ModelBody("SOS HI " + LongWord(49))},
        ConversionCase{"Chars48ThenBlankAndMore", LongWord(48) + " SOS",
                       ModelBody(LongWord(48) + " SOS")},
        ConversionCase{"Chars49ThenBlank", LongWord(49) + " ", std::nullopt},
        ConversionCase{"Chars49ThenBlankAndMore", LongWord(49) + " SOS", std::nullopt},
        ConversionCase{"Chars50EndingInput", LongWord(50), std::nullopt},
        ConversionCase{"Chars50BetweenWords", "SOS " + LongWord(50) + " SOS", std::nullopt},
        // Enough notes before the long word that whole blocks already reached the file.
        ConversionCase{"Chars50AfterLongBody", Repeated("SOS ", 40) + LongWord(50), std::nullopt}),
    CaseName);

// Letters with diacritics are sent as their base letters, worked out here by
// hand: "Příliš žluťoučký kůň" is "PRILIS ZLUTOUCKY KUN".
INSTANTIATE_TEST_SUITE_P(
    LettersWithDiacritics, EncoderCaseRun,
    ::testing::Values(
        ConversionCase{"CzechSentence",
                       "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
                       ModelBody("PRILIS ZLUTOUCKY KUN")},
        ConversionCase{"CapitalAndSmallAlike", "\u0158\u0159", ModelBody("RR")},
        ConversionCase{"OtherLanguages",
                       "\u00e4\u00f6\u00fc \u00e0\u00e7\u00e8\u00ea\u00f1 "
                       "\u0105\u0119\u0142\u0144\u015b\u017a\u017c \u00f8",
                       ModelBody("AOU ACEEN AELNSZZ O")},
        ConversionCase{"Chars48ThenBlank", Repeated("\u0159", 48) + " SOS",
                       ModelBody(std::string(48, 'R') + " SOS")},
        ConversionCase{"Chars49EndingInput", Repeated("\u0159", 49),
                       ModelBody(std::string(49, 'R'))},
        ConversionCase{"Chars49ThenBlank", Repeated("\u0159", 49) + " ", std::nullopt},
        ConversionCase{"Chars50EndingInput", Repeated("\u010d", 50), std::nullopt}),
    CaseName);

// Any other character of several bytes is one token, an RTF Unicode escape
// that takes no draw: "A" before it and "B" after it give the notes of "AB".
INSTANTIATE_TEST_SUITE_P(
    OtherCharacters, EncoderCaseRun,
    ::testing::Values(ConversionCase{"Euro", "A\u20acB", "dD/\\u8364?/Mffk//"},
                      ConversionCase{"SharpS", "\u00df", "\\u223?//"},
                      ConversionCase{"NoBreakMarkInsideText", "A\ufeffB", "dD/\\u-257?/Mffk//"},
                      ConversionCase{"AboveBasicPlane", "A\U0001F600B",
                                     "dD/\\u-10179?\\u-8704?/Mffk//"},
                      ConversionCase{"EnDashIsNoDash", "\u2013", "\\u8211?//"},
                      ConversionCase{"ByteOrderMarkAtStart", "\ufeffSOS", "ddm/FFK/geg//"},
                      ConversionCase{"ByteOrderMarkAlone", "\ufeff", ""}),
    CaseName);

// A byte that is no part of a well-formed sequence is a character of its
// own, passed through as it is, as in a file of a one-byte code page.
INSTANTIATE_TEST_SUITE_P(
    BrokenUtf8, EncoderCaseRun,
    ::testing::Values(ConversionCase{"LoneLeadByte",
                                     "\xC5"
                                     "A",
                                     "\xC5/dD//"},
                      ConversionCase{"OverlongSlash", "\xC0\xAF", "\xC0/\xAF//"},
                      ConversionCase{"CutBeforeBlank", "\xC5 A", "\xC5//dD//"},
                      ConversionCase{"CutThreeByteSequence",
                                     "\xE2\x82"
                                     "A",
                                     "\xE2/\x82/dD//"},
                      ConversionCase{"Surrogate", "\xED\xA0\x80", "\xED/\xA0/\x80//"},
                      ConversionCase{"AboveLastCodePoint", "\xF4\x90\x80\x80",
                                     "\xF4/\x90/\x80/\x80//"},
                      ConversionCase{"LeadAtEnd", "A\xC5", "dD/\xC5//"},
                      ConversionCase{"CodePageLetter",
                                     "\xE8"
                                     "A",
                                     "\xE8/dD//"}),
    CaseName);

// A byte 26 is the end of the data: an overlong word behind it is never read.
INSTANTIATE_TEST_SUITE_P(
    EndOfDataByte, EncoderCaseRun,
    ::testing::Values(ConversionCase{"InsideText", "SOS\x1aHI", "ddm/FFK/geg//"},
                      ConversionCase{"BeforeOverlongWord", "SOS\x1a" + LongWord(60),
                                     "ddm/FFK/geg//"},
                      ConversionCase{"AfterBlank", "SOS \x1a" + LongWord(60), "ddm/FFK/geg//"},
                      ConversionCase{"AfterBlanks", "SOS   \x1a" + LongWord(60), "ddm/FFK/geg//"},
                      ConversionCase{"AtStart", "\x1aSOS", ""}),
    CaseName);

TEST_F(EncoderRun, WorkedExampleFileHoldsExactlyTheFrameAndBody) {
  RunResult result = Convert("SOS 1");
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(result.output.has_value());
  EXPECT_EQ(*result.output,
            "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+ddm/FFK/geg//aDADM//*}");
  EXPECT_EQ(result.output->size(), 69U);
}

TEST_F(EncoderRun, EmptyInputGivesFrameOnly) {
  RunResult result = Convert("");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, Prompt);
  ASSERT_TRUE(result.output.has_value());
  EXPECT_EQ(*result.output, "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+*}");
}

// Byte 32 separates words and byte 26 ends the data; every other byte is a
// token of the middle word's place, between "A" and "B".
TEST_F(EncoderRun, EveryByteValueBetweenTwoLetters) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    char byte = static_cast<char>(value);
    std::string input{'A', byte, 'B'};
    std::string body;
    if (byte == '\x1a') {
      body = "dD//";
    } else if (byte == ' ') {
      body = "dD//Mffk//";
    } else {
      body = ModelBody(input);
    }
    ExpectConverted(Convert(input), body);
  }
}

TEST_F(EncoderRun, EveryRunStartsWithAFreshGenerator) {
  RunResult first = Convert("HI THERE");
  RunResult second = Convert("HI THERE");
  ExpectConverted(first, "ddmf/fk//G/egad/a/dMd/f//");
  ASSERT_TRUE(first.output && second.output);
  EXPECT_EQ(*first.output, *second.output);

  ExpectStopped(Convert("SOS " + LongWord(50)));
  ExpectConverted(Convert("SOS"), "ddm/FFK/geg//");
}

// The reader on its own, on an opened "vstup.txt".
using EncoderInput = ConverterInputTest;

// A character's bytes, the first in the lowest eight bits, as the word
// state holds them.
std::string Utf8Of(const WordCharBuffer& chars, std::int32_t length) {
  std::string bytes;
  for (std::int32_t k = 0; k < length; ++k) {
    TextChar character = chars[static_cast<std::size_t>(k)];
    do {
      bytes += static_cast<char>(character & 0xFFU);
      character >>= 8U;
    } while (character != 0);
  }
  return bytes;
}

struct ReadWord {
  // The bytes of the word's characters.
  std::string chars;
  // A blank ended the word: it is stored right behind it, uncounted.
  bool blankBehind;
  // Where it differs from the count of bytes.
  std::optional<std::int32_t> characters = std::nullopt;
};

struct ReadWordCase {
  std::string name;
  std::string input;
  std::vector<ReadWord> words;
};

TEST_F(EncoderInput, ReadTextWordCountsTheWordAndStoresItsBlank) {
  const ReadWordCase cases[] = {
      {"TwoWords", "AB CD", {{"AB", true}, {"CD", false}}},
      {"LineBreaksAndTabsBelongToWord", "  ab\tc\r\n", {{"AB\tC\r\n", false}}},
      {"TrailingBlanksAreNoWord", "ab  ", {{"AB", true}}},
      {"BlanksOnly", "   ", {}},
      {"Empty", "", {}},
      {"EndOfDataByte", "a\x1a b", {{"A", false}}},
      {"Chars48ThenBlank", LongWord(48) + " yz", {{LongWord(48), true}, {"YZ", false}}},
      {"Chars49EndingInput", LongWord(49), {{LongWord(49), false}}},
      {"LetterFolds", "\u017elu\u0165ou\u010dk\u00fd", {{"ZLUTOUCKY", false}}},
      {"OtherCharacterKeepsItsBytes", "a\u20ac", {{"A\u20ac", false, 2}}},
      {"BrokenSequenceIsBytes",
       "\xC5"
       "a\xC0\xAF",
       {{"\xC5"
         "A\xC0\xAF",
         false}}},
  };
  for (const ReadWordCase& readCase : cases) {
    SCOPED_TRACE(readCase.name);
    Open(readCase.input);
    const WordCharBuffer& chars = word.WordChars;
    for (const ReadWord& expected : readCase.words) {
      ASSERT_TRUE(ReadTextWord(input, word));
      ASSERT_EQ(word.WordLength,
                expected.characters.value_or(static_cast<std::int32_t>(expected.chars.size())));
      EXPECT_EQ(Utf8Of(chars, word.WordLength), expected.chars);
      if (expected.blankBehind) {
        EXPECT_EQ(chars[static_cast<std::size_t>(word.WordLength)], TextChar{' '});
      }
    }
    EXPECT_FALSE(ReadTextWord(input, word));
  }
}

// The states and draws from state 0, worked out by hand: 0 * 134775813 + 1
// is 1, 1 * 134775813 + 1 is 134775814, and so on; a draw is the state
// times 10 divided by 2^32.
TEST(NoteGenerator, FollowsTheSequenceFromStateZero) {
  const std::uint32_t firstStates[] = {1U, 134775814U, 3698175007U, 870078620U};
  const std::uint32_t draws[] = {0, 0, 8, 2, 2, 6, 3, 1, 3, 4, 0, 4};
  std::uint32_t state = 0;
  for (std::size_t step = 0; step < std::size(draws); ++step) {
    SCOPED_TRACE(step);
    state = RandomStateAfter(state, 1);
    EXPECT_EQ(ScaledToRange(state, 10), draws[step]);
    if (step < std::size(firstStates)) {
      EXPECT_EQ(state, firstStates[step]);
    }
  }
}

// A jump of k steps at once is k single steps.
TEST(NoteGenerator, JumpsAsFarAsTheSingleSteps) {
  for (std::uint32_t start : {0U, 1U, 870078620U, 0xFFFFFFFFU}) {
    std::uint32_t stepped = start;
    for (std::size_t steps = 0; steps <= LongestCode; ++steps) {
      SCOPED_TRACE(testing::Message() << "start " << start << ", steps " << steps);
      EXPECT_EQ(RandomStateAfter(start, steps), stepped);
      stepped = stepped * 134775813U + 1U;
    }
  }
}

struct ScaledDraw {
  std::uint32_t state;
  std::uint32_t n;
  std::uint32_t draw;
};

// The draw is the state times n, divided by 2^32 and rounded down, with no
// bit of the product lost. Worked out by hand: for n = 0xFFFFFFFF a state s
// above 0 gives s - 1, for n = 0x80000000 it gives s / 2; 134775814 * 1000 /
// 2^32 is 31.4, 4160191484 * 7 / 2^32 is 6.8 and 4160191484 * 10 / 2^32 is
// 9.7.
TEST(NoteGenerator, ScalesTheStateToTheRange) {
  const ScaledDraw draws[] = {
      {1U, 0xFFFFFFFFU, 0U},
      {134775814U, 0xFFFFFFFFU, 134775813U},
      {134775814U, 0x80000000U, 67387907U},
      {134775814U, 1000U, 31U},
      {4160191484U, 1U, 0U},
      {4160191484U, 2U, 1U},
      {4160191484U, 7U, 6U},
      {4160191484U, 10U, 9U},
      {4160191484U, 0xFFFFFFFFU, 4160191483U},
  };
  for (const ScaledDraw& expected : draws) {
    SCOPED_TRACE(testing::Message() << "state " << expected.state << ", n " << expected.n);
    EXPECT_EQ(ScaledToRange(expected.state, expected.n), expected.draw);
  }
}

struct NotesCase {
  std::string name;
  std::vector<TextChar> chars;
  std::string body;
  // The count of draws the word takes.
  std::size_t draws;
};

// Only dots and dashes take a draw; the texts of a word are written with a
// "/" each and one more at the end. The notes follow the draws 0 0 8 2 2 6
// of the sequence from 0.
TEST(TextWordToNotes, DrawsOncePerDotOrDash) {
  const NotesCase cases[] = {
      {"ThreeDots", {'S'}, "ddm//", 3},
      {"DashesAfterDots", {'S', 'O'}, "ddm/FFK//", 6},
      {"FullStopLeavesNoNote", {'.', 'E'}, "/d//", 1},
      {"HyphenIsADash", {'-'}, "D//", 1},
      {"PassedThroughTakesNoDraw", {',', 'T'}, ",/D//", 1},
      {"RtfBytesEscaped", {'\\', '{', '}'}, "\\\\/\\{/\\}//", 0},
      {"RawByteAsItIs", {0xE8}, "\xE8//", 0},
      {"EuroAsUnicodeEscape", {0xAC82E2}, "\\u8364?//", 0},
      {"EmptyWord", {}, "/", 0},
  };
  for (const NotesCase& notesCase : cases) {
    SCOPED_TRACE(notesCase.name);
    std::uint32_t randomState = 0;
    WordState word;
    std::copy(notesCase.chars.begin(), notesCase.chars.end(), word.WordChars.begin());
    word.WordLength = static_cast<std::int32_t>(notesCase.chars.size());
    WordNotes notes;
    TextWordToNotes(word, randomState, notes);
    EXPECT_EQ(std::string(notes.bytes.data(), notes.size), notesCase.body);
    std::uint32_t expectedState = 0;
    for (std::size_t k = 0; k < notesCase.draws; ++k) {
      expectedState = expectedState * 134775813U + 1U;
    }
    EXPECT_EQ(randomState, expectedState);
  }
}

} // namespace
