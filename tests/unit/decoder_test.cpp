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

class DecoderRun : public TempFolderTest {
protected:
  static RunResult Convert(std::string_view input) { return RunWholeConversion(input, "Z M\n"); }
};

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
