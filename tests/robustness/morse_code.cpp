#include "morse_code.h"

#include <cstddef>

namespace {

// A code of up to 5 symbols read as binary digits (a dash is 1) behind a
// leading 1, so that each code has a number of its own below 64.
constexpr std::size_t CodeNumberLimit = 64;
constexpr std::size_t LongestCode = 5;
constexpr std::size_t DigitsStart = 26;

constexpr std::size_t CodeNumber(std::string_view code) {
  std::size_t number = 1;
  for (char symbol : code) {
    number = number * 2 + (symbol == '-' ? 1 : 0);
  }
  return number;
}

constexpr std::array<char, CodeNumberLimit> CharactersByCodeNumber() {
  std::array<char, CodeNumberLimit> characters{};
  for (std::size_t k = 0; k < MorseCodes.size(); ++k) {
    characters[CodeNumber(MorseCodes[k])] = MorseCharacters[k];
  }
  return characters;
}

constexpr std::array<char, CodeNumberLimit> CharacterTable = CharactersByCodeNumber();

bool IsDotsAndDashes(std::string_view code) {
  return !code.empty() && code.size() <= LongestCode &&
         code.find_first_not_of(".-") == std::string_view::npos;
}

} // namespace

std::string_view MorseCodeOf(char character) {
  if (character >= '0' && character <= '9') {
    return MorseCodes[DigitsStart + static_cast<std::size_t>(character - '0')];
  }
  return MorseCodes[static_cast<std::size_t>(character - 'A')];
}

char CharacterOfCode(std::string_view code) {
  return IsDotsAndDashes(code) ? CharacterTable[CodeNumber(code)] : '\0';
}
