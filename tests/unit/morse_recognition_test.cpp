// Which notation the beginning of a Morse input shows: the slash notation
// where a letter's signs meet their "/", the spaced one where blanks stand
// between the letters of a line, one letter a line where every line holds
// one; none, with the line of each, where it shows two. A melody file shows
// itself by its first bytes, whatever follows.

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
  // The name of the row to read by, "" for none.
  std::string row;
  // Where none is told: the notations shown, with the line where each shows.
  std::vector<std::pair<std::string, std::uint64_t>> shown;
};

void PrintTo(const RecognitionCase& recognitionCase, std::ostream* stream) {
  *stream << recognitionCase.name;
}

class RecognitionTest : public ::testing::TestWithParam<RecognitionCase> {};

TEST_P(RecognitionTest, TellsTheNotationOrWhereItCannot) {
  const Recognition recognition = Recognise(GetParam().beginning);
  EXPECT_EQ(recognition.row != nullptr ? std::string(recognition.row->name) : "", GetParam().row);
  if (GetParam().row.empty()) {
    std::vector<std::pair<std::string, std::uint64_t>> shown;
    for (const Recognition::Shown& row : recognition.shown) {
      shown.emplace_back(std::string(row.row->name), row.line);
    }
    EXPECT_EQ(shown, GetParam().shown);
  }
}

// The local header of a zip's first entry, stored, empty, named `name`.
std::string ZipStart(const std::string& name) {
  std::string header("PK\x03\x04", 4);
  header.append(22, '\0');
  header.push_back(static_cast<char>(name.size()));
  header.append(3, '\0');
  return header + name;
}

const std::string Slashes = "slashes";
const std::string Spaces = "spaces";
const std::string Lines = "lines";
const std::string Neither;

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
                        Neither,
                        {{"slashes", 1}, {"spaces", 3}}},
        RecognitionCase{
            "SpacesThenSlashes", ".- -...\n.-/\n", Neither, {{"slashes", 2}, {"spaces", 1}}},
        // A byte 26 ends a Morse text: what follows it shows nothing.
        RecognitionCase{"EndOfDataBeforeSpaces", ".-/\x1A.- -...", Slashes, {}},
        RecognitionCase{
            "Midi", std::string("MThd\0\0\0\x06\0\x01\0\x01\x01\xE0MTrk./-", 22), "midi", {}},
        RecognitionCase{"MidiWithAnEndOfDataByte",
                        std::string("MThd\0\0\0\x06\0\0\0\x01\0\x1A", 14),
                        "midi",
                        {}},
        RecognitionCase{"MusicXml", "<?xml version=\"1.0\"?>\n<score-partwise>", "musicxml", {}},
        RecognitionCase{
            "MusicXmlDoctypeAfterBlanks", "\n  <!DOCTYPE score-partwise>", "musicxml", {}},
        RecognitionCase{
            "MusicXmlAfterAByteOrderMark", "\xEF\xBB\xBF<score-partwise>", "musicxml", {}},
        RecognitionCase{"MxlMimetypeFirst", ZipStart("mimetype"), "mxl", {}},
        RecognitionCase{"MxlContainerFirst", ZipStart("META-INF/container.xml"), "mxl", {}},
        RecognitionCase{"ZipOfSomethingElse", ZipStart("score"), Slashes, {}}),
    [](const ::testing::TestParamInfo<RecognitionCase>& param) { return param.param.name; });

} // namespace
