#pragma once

// International Morse code, as the tests know it.

#include <array>
#include <string_view>

// The letters, then the digits, in the order of MorseCodes.
inline constexpr std::string_view MorseCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

inline constexpr std::array<std::string_view, 36> MorseCodes{
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};

// The code of an upper-case letter or a digit.
std::string_view MorseCodeOf(char character);

// The upper-case letter or digit of a code, or 0 for a code that is none.
char CharacterOfCode(std::string_view code);
