// Which notation the beginning of a Morse input shows: the slash notation
// where a letter's signs meet their "/", the spaced one where blanks stand
// between the letters of a line, one letter a line where every line holds
// one; none, with the line of each, where it shows two.

#include "inputs/morse_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct RecognitionCase {
  std::string name;
  std::string beginning;
  std::optional<MorseNotation> notation;
  // Where none is told: the notations shown, with the line where each shows.
  std::vector<std::pair<std::string, std::uint64_t>> shown;
};

void PrintTo(const RecognitionCase& recognitionCase, std::ostream* stream) {
  *stream << recognitionCase.name;
}

class RecognitionTest : public ::testing::TestWithParam<RecognitionCase> {};

TEST_P(RecognitionTest, TellsTheNotationOrWhereItCannot) {
  const Recognition recognition = Recognise(GetParam().beginning);
  EXPECT_EQ(recognition.notation, GetParam().notation);
  if (!GetParam().notation) {
    std::vector<std::pair<std::string, std::uint64_t>> shown;
    for (const Recognition::Shown& row : recognition.shown) {
      shown.emplace_back(std::string(row.row->name), row.line);
    }
    EXPECT_EQ(shown, GetParam().shown);
  }
}

const MorseNotation Slashes = MorseNotation::Slashes;
const MorseNotation Spaces = MorseNotation::Spaces;
const MorseNotation Lines = MorseNotation::Lines;

INSTANTIATE_TEST_SUITE_P(
    Beginnings, RecognitionTest,
    ::testing::Values(
        RecognitionCase{"Slashes", ".-/-...//-.-./", Slashes, {}},
        RecognitionCase{"SlashesSpacedForReading", ".../ ---/\n...//", Slashes, {}},
        RecognitionCase{"SlashesOneLetterALine", ".-/\n-.../\n", Slashes, {}},
        RecognitionCase{"Spaces", ".... . .-.. .-.. --- / .-- --- .-. .-.. -..", Spaces, {}},
        RecognitionCase{"SpacesWithBars", ".... .. | -.- ---", Spaces, {}},
        RecognitionCase{
            "SpacesCopiedSigns", "\xC2\xB7\xE2\x88\x92 \xE2\x80\x94\xC2\xB7", Spaces, {}},
        RecognitionCase{"Lines", ".-\n-...\n\n-.-.\n", Lines, {}},
        RecognitionCase{"LinesWithAPassedCharacter", ".-\n?\n-...\n", Lines, {}},
        RecognitionCase{"LinesWithCarriageReturns", ".-\r\n-...\r\n", Lines, {}},
        // A lone letter is spaced Morse of one letter; no sign at all is the
        // slash notation, whose decoder says what is wrong.
        RecognitionCase{"OneLetter", "...", Spaces, {}},
        RecognitionCase{"NoSign", "hello", Slashes, {}}, RecognitionCase{"Empty", "", Slashes, {}},
        RecognitionCase{"WordsOfTextOnLines", "ahoj\nsvete\n", Slashes, {}},
        RecognitionCase{"SlashesThenSpaces",
                        ".-/-...//\n\n-.-. -.. / .\n",
                        std::nullopt,
                        {{"slashes", 1}, {"spaces", 3}}},
        RecognitionCase{
            "SpacesThenSlashes", ".- -...\n.-/\n", std::nullopt, {{"slashes", 2}, {"spaces", 1}}}),
    [](const ::testing::TestParamInfo<RecognitionCase>& param) { return param.param.name; });

} // namespace
