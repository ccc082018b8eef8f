#pragma once

// What a run is asked to do: the dialogue, or a conversion with its
// direction, files and options given on the command line.

#include "conversion/driver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The name that stands for standard input or standard output.
inline constexpr std::string_view StandardStreamName = "-";

inline constexpr std::uint32_t DefaultTempo = 120;

struct RunRequest {
  Direction direction = Direction::Asked;
  std::string input = "vstup.txt";
  std::string output = "vystup.rtf";
  // Each further output, written where a name is given.
  std::optional<std::string> midi;
  std::optional<std::string> musicXml;
  std::optional<std::string> svg;
  std::optional<std::string> pdf;
  std::optional<std::string> morseKey;
  std::uint32_t tempo = DefaultTempo;
  // Morse to text: the decoded words as plain text, not RTF.
  bool plain = false;
};
