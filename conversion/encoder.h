#pragma once

// Text to Morse notes: a word of text becomes Morse tokens, and every dot
// and dash of a token a note letter of the "noty" font.

#include "conversion/alphabet.h"
#include "conversion/input_file.h"
#include "conversion/word_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads the next word of the input, upper-cased, into the word's WordChars
// and sets its WordLength. A well-formed UTF-8 sequence is one character,
// and a letter with diacritics its base letter; every other byte is a
// character of its own. The combining marks after a character belong to it
// (see StoreMark). False when only blanks, or nothing, are left.
bool ReadTextWord(InputText& input, WordState& word);
// The same in an alphabet of the run's choosing, where a prosign written
// "<SK>", and in the Czech one CH, is one character.
bool ReadTextWord(InputText& input, WordState& word, AlphabetName alphabet);

// The note generator steps as state * 134775813 + 1. A draw of a number
// from 0 to n - 1 takes one step and scales the new state to the range.
inline constexpr std::uint32_t RandomMultiplier = 134775813U;
inline constexpr std::size_t LongestCode = 5;

// The state that many steps on, 0 to LongestCode of them, by one multiply
// and add: the draws of one letter do not wait for each other.
inline constexpr auto RandomJumps = [] {
  std::array<std::array<std::uint32_t, 2>, LongestCode + 1> jumps{};
  jumps[0] = {1U, 0U};
  for (std::size_t k = 1; k < jumps.size(); ++k) {
    jumps[k] = {jumps[k - 1][0] * RandomMultiplier, jumps[k - 1][1] * RandomMultiplier + 1U};
  }
  return jumps;
}();

constexpr std::uint32_t RandomStateAfter(std::uint32_t state, std::size_t steps) {
  return state * RandomJumps[steps][0] + RandomJumps[steps][1];
}

constexpr std::uint32_t ScaledToRange(std::uint32_t state, std::uint32_t n) {
  return static_cast<std::uint32_t>((std::uint64_t{state} * n) >> 32U);
}

inline constexpr std::string_view DotNotes = "defgahklmn";
inline constexpr std::string_view DashNotes = "DEFGAHKLMN";

// The RTF body of one word: each token's text (its notes, or the character
// that passed through, escaped for RTF) followed by "/", and one more "/"
// behind the last.
struct WordNotes {
  // A token's text: two Unicode escapes of a character above U+FFFF, and
  // one of at most 6 bytes ("\u879?") for each mark joined to it.
  static constexpr std::size_t LongestTokenText = 17 + 6 * MostJoinedMarks;
  // 49 tokens and their "/", the word's "/", and room for the notes drawn
  // past the end of the last.
  static constexpr std::size_t Capacity =
      WordTokenCapacity * (LongestTokenText + 1) + 1 + LongestCode;
  std::array<char, Capacity> bytes{};
  std::size_t size = 0;
  // Each token's text is a write statement, and each "/" one more.
  std::array<std::uint8_t, WordTokenCapacity> textLengths{};
  static_assert(LongestTokenText <= 255);
};

// Each dot of a letter's code becomes a lower-case note letter, each dash
// an upper-case one, each taking the next draw of the generator, whose whole
// state is `randomState` (0 at the start of every run); a "-" of the text
// is a dash, a "." leaves no note.
void TextWordToNotes(const WordState& word, std::uint32_t& randomState, WordNotes& notes);
// The same in an alphabet of the run's choosing: each of its signs, the
// text's full stop and hyphen among them, is notes as a letter is.
void TextWordToNotes(const WordState& word, std::uint32_t& randomState, WordNotes& notes,
                     AlphabetName alphabet);
