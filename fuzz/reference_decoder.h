#pragma once

// An independent reading of Morse input, written from the rules the program
// documents for its Morse-to-text mode, to check the program's results
// against.

#include <string>
#include <string_view>

struct ReferenceDecoding {
  // The run must stop with the word-too-long line.
  bool stops = false;
  // What goes between "+" and "}" of a normal end.
  std::string body;
};

ReferenceDecoding DecodeMorseReference(std::string_view input);
