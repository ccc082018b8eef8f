#pragma once

// The conventions of the program that the harness's own models of it share.

#include <array>
#include <string_view>

namespace model {

// International Morse Code: the letters a to z, then the digits 0 to 9.
inline constexpr std::array<std::string_view, 36> MorseCodes{
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};
inline constexpr std::string_view CodedCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";

// A byte 26 in "vstup.txt" or on the console ends the data.
inline constexpr char EndOfDataByte = 26;

// At the very start of "vstup.txt", no part of the input.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace model
