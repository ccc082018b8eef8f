#pragma once

// What a score says of itself besides its notes, as the melody outputs
// show it.

#include <string>
#include <string_view>

// The program that made a score, as the score names it.
inline constexpr std::string_view Software = "morsenotes " MORSENOTES_VERSION;

struct ScoreHeading {
  // Quarter notes a minute, 20 to 400.
  int tempo = 120;
  // The General MIDI program that plays the melody, 1 to 128.
  int instrument = 1;
  // As the user gave it, in UTF-8; empty for none. Never taken from the
  // text: the text may be the secret of a puzzle.
  std::string title;
};
