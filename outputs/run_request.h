#pragma once

// What a run is asked to do: the dialogue, or a conversion with its
// direction, files and options given on the command line.

#include "conversion/alphabet.h"
#include "conversion/driver.h"
#include "inputs/morse_notation.h"
#include "melody/score_heading.h"
#include "outputs/output_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The name that stands for standard input or standard output.
inline constexpr std::string_view StandardStreamName = "-";

struct RunRequest {
  Direction direction = Direction::Asked;
  std::string input = "vstup.txt";
  std::string output = "vystup.rtf";
  // The file of each further output, by its row of the table; written
  // where a name is given.
  std::array<std::optional<std::string>, FurtherOutputs.size()> further;
  // The tempo, the instrument and the title of the melody outputs.
  ScoreHeading heading;
  // Morse to text: the decoded words as plain text, not RTF.
  bool plain = false;
  // Morse to text from a melody: the melody's pitches must be those that
  // its decoded text gives.
  bool check = false;
  // How the key is written and the Morse read; none given, the key is
  // written in slashes and the Morse's notation is recognised.
  std::optional<MorseNotation> notation;
  AlphabetName alphabet = AlphabetName::Basic;
};
