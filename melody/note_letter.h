#pragma once

// The pitches and values of the font's note letters, as every melody output
// reads them.

#include <cstddef>
#include <optional>
#include <string_view>

struct NoteLetter {
  // 0 for d' up to 9 for f'', a step of the scale each.
  int degree;
  // An upper-case letter: a half note; a lower-case one: an eighth.
  bool half;
};

// The letter as a note, or nothing for a letter that is no note of the font.
constexpr std::optional<NoteLetter> ReadNoteLetter(char letter) {
  constexpr std::string_view Lower = "defgahklmn";
  constexpr std::string_view Upper = "DEFGAHKLMN";
  if (std::size_t degree = Lower.find(letter); degree != std::string_view::npos) {
    return NoteLetter{static_cast<int>(degree), false};
  }
  if (std::size_t degree = Upper.find(letter); degree != std::string_view::npos) {
    return NoteLetter{static_cast<int>(degree), true};
  }
  return std::nullopt;
}

// The degree of h', the middle line of the treble staff.
constexpr int MiddleLineDegree = 5;
