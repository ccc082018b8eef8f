#pragma once

// Text to Morse notes: a word of text becomes Morse tokens, and every dot
// and dash of a token a note letter of the "noty" font.

#include "conversion/word_state.h"

#include <cstdint>
#include <string_view>

// The whole state of the note generator; 0 at the start of every run.
extern std::uint32_t RandomState;

// Reads the next word of the input, upper-cased, into `chars` and sets
// WordLength. A well-formed UTF-8 sequence is one character, and a letter
// with diacritics its base letter; every other byte is a character of its
// own. False when only blanks, or nothing, are left.
bool ReadTextWord(WordCharBuffer& chars);
// Gives each counted character of the word its token: a character of
// several bytes that is no letter passes through as its UTF-8 bytes.
void TextWordToMorse(const WordCharBuffer& chars, WordTokenList& tokens);
// A whole number from 0 to n - 1; advances the generator by one step.
inline std::uint32_t RandomBelow(std::uint32_t n) {
  RandomState = RandomState * 134775813U + 1U;
  return static_cast<std::uint32_t>((std::uint64_t{RandomState} * n) >> 32U);
}

inline constexpr std::string_view DotNotes = "defgahklmn";
inline constexpr std::string_view DashNotes = "DEFGAHKLMN";

inline char DrawNote(std::string_view notes) {
  return notes[RandomBelow(static_cast<std::uint32_t>(notes.size()))];
}

// Each dot becomes a lower-case note letter, each dash an upper-case one.
// Inline: it runs once for every letter of the text.
inline MorseToken MorseToNotes(MorseToken token) {
  for (char& symbol : token.Bytes()) {
    if (symbol == '.') {
      symbol = DrawNote(DotNotes);
    } else if (symbol == '-') {
      symbol = DrawNote(DashNotes);
    }
  }
  return token;
}
