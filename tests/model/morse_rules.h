#pragma once

// The rules of the conversion as the tests know them: written down here
// from the rules, apart from the program's own tables, so that a wrong entry
// there shows as wrong notes or text. The unit tests, the fuzz harness, the
// robustness checks and the benchmark's input all take them from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace model {

// International Morse Code: the letters A to Z, then the digits 0 to 9.
inline constexpr std::string_view CodedCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr std::array<std::string_view, 36> MorseCodes{
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};

// A byte 26 in the input or on the console ends the data.
inline constexpr char EndOfDataByte = 26;
// At the very start of the input, no part of it.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The note letters of a dot and of a dash, from the lowest pitch up.
inline constexpr std::string_view EighthNotes = "defgahklmn";
inline constexpr std::string_view HalfNotes = "DEFGAHKLMN";

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The code of a letter, in either case, or of a digit.
constexpr std::optional<std::string_view> CodeOf(char character) {
  const char upper = Upper(character);
  if (upper >= 'A' && upper <= 'Z') {
    return MorseCodes[static_cast<std::size_t>(upper - 'A')];
  }
  if (upper >= '0' && upper <= '9') {
    return MorseCodes[26 + static_cast<std::size_t>(upper - '0')];
  }
  return std::nullopt;
}

namespace detail {
// A code of up to five signs read as binary digits (a dash is 1) behind a
// leading 1, so that each code has a number of its own below 64.
constexpr std::size_t CodeNumber(std::string_view code) {
  std::size_t number = 1;
  for (char sign : code) {
    number = number * 2 + (sign == '-' ? 1 : 0);
  }
  return number;
}

inline constexpr auto CharacterByCodeNumber = [] {
  std::array<char, 64> characters{};
  for (std::size_t k = 0; k < MorseCodes.size(); ++k) {
    characters[CodeNumber(MorseCodes[k])] = CodedCharacters[k];
  }
  return characters;
}();
} // namespace detail

// The upper-case letter or the digit of a code, or 0 for a code that is none.
constexpr char CharacterOfCode(std::string_view code) {
  if (code.empty() || code.size() > 5 || code.find_first_not_of(".-") != std::string_view::npos) {
    return '\0';
  }
  return detail::CharacterByCodeNumber[detail::CodeNumber(code)];
}

// The note generator: its state starts at 0 on every run and steps as
// state * 134775813 + 1 (modulo 2^32); a draw from 0 to n - 1 takes one step
// and scales the new state to the range.
class NoteGenerator {
public:
  std::uint32_t Draw(std::uint32_t n) {
    state_ = state_ * 134775813U + 1U;
    return static_cast<std::uint32_t>((std::uint64_t{state_} * n) >> 32U);
  }
  std::uint32_t State() const { return state_; }

  // The note letter of a dot ('.') or a dash ('-'), at the next draw.
  char NoteOf(char sign) {
    const std::size_t pitch = Draw(10);
    return sign == '.' ? EighthNotes[pitch] : HalfNotes[pitch];
  }

private:
  std::uint32_t state_ = 0;
};

} // namespace model
