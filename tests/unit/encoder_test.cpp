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
