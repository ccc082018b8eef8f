#pragma once

// The state that the driver and the two converters share word by word, and
// the Morse code table. Buffers are indexed from 0: the k-th character or
// token of a word is entry k - 1.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A text word with its terminating blank takes at most 49 characters; the
// 50th stops the run.
inline constexpr int WordCharCapacity = 50;
// Enough for the longest word either reader lets through: 49 characters of
// text, or 48 counted Morse tokens and the one that ends the word.
inline constexpr int WordTokenCapacity = 49;

using WordCharBuffer = std::array<char, WordCharCapacity>;
using WordTokenList = std::array<std::string, WordTokenCapacity>;

extern WordCharBuffer WordChars;
extern WordTokenList WordTokens;
extern std::int32_t WordLength;
// The next word's first letter is written as a capital (Morse to text).
extern bool CapitalNext;

// International Morse Code: the letters A to Z, then the digits 0 to 9.
inline constexpr std::array<std::string_view, 36> MorseTable{
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};

inline constexpr int LetterCount = 26;

// Upper-cases "a" to "z" and leaves every other byte as it is.
constexpr char UpperAscii(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

void ResetWordState();
