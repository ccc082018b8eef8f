#pragma once

// The Morse alphabets of a run with a direction, both ways: the basic one
// (the letters A to Z and the digits, the dialogue's), the ITU one, which
// adds the signs of ITU-R M.1677-1, the usual signs beside them and the
// prosigns, and the Czech one, which adds CH as one letter besides.
//
// A prosign is written in a text as its letters between angle brackets
// ("<SK>"), and is one character of its word; CH is one character where
// the Czech alphabet is chosen. Both are kept in a word as a sign of the
// alphabet: a character above every character of the text.

#include "conversion/word_state.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

enum class AlphabetName { Basic, Itu, Czech };

inline constexpr std::array<std::string_view, 3> AlphabetNames{"basic", "itu", "czech"};
std::optional<AlphabetName> AlphabetNamed(std::string_view name);

// A sign of an alphabet beside the letters and digits: what stands for it
// in a text, and its code.
struct MorseSign {
  std::string_view text;
  std::string_view code;
};

// Each that a text may hold, in the order that decoding prefers where two
// share a code: the ITU signs before the prosigns that share theirs.
inline constexpr std::array<MorseSign, 31> ItuSigns{{
    {".", ".-.-.-"},    {",", "--..--"},     {":", "---..."},        {"?", "..--.."},
    {"'", ".----."},    {"-", "-....-"},     {"/", "-..-."},         {"(", "-.--."},
    {")", "-.--.-"},    {"\"", ".-..-."},    {"=", "-...-"},         {"+", ".-.-."},
    {"@", ".--.-."},    {"!", "-.-.--"},     {"&", ".-..."},         {";", "-.-.-."},
    {"_", "..--.-"},    {"$", "...-..-"},    {"<AA>", ".-.-"},       {"<AR>", ".-.-."},
    {"<AS>", ".-..."},  {"<BK>", "-...-.-"}, {"<BT>", "-...-"},      {"<CL>", "-.-..-.."},
    {"<CT>", "-.-.-"},  {"<DO>", "-..---"},  {"<HH>", "........"},   {"<KN>", "-.--."},
    {"<SK>", "...-.-"}, {"<SN>", "...-."},   {"<SOS>", "...---..."},
}};
inline constexpr MorseSign CzechCh{"CH", "----"};

// A sign of the alphabet held as one character of a word, by a value that
// no character of the text takes: a UTF-8 character of four bytes has a
// continuation byte, 0x80 or more, in its top eight bits, a shorter one 0.
inline constexpr TextChar FirstSignChar = 0x01000000U;
constexpr bool IsSignChar(TextChar character) {
  return character >= FirstSignChar && character <= FirstSignChar + ItuSigns.size();
}
constexpr TextChar SignChar(std::size_t index) {
  return FirstSignChar | static_cast<TextChar>(index);
}
// The index of CH among the signs: after the ITU ones.
inline constexpr std::size_t CzechChIndex = ItuSigns.size();

constexpr const MorseSign& SignAt(std::size_t index) {
  return index < ItuSigns.size() ? ItuSigns[index] : CzechCh;
}

// The longest code of any alphabet, and the longest name of a prosign
// between its brackets.
inline constexpr std::size_t LongestSignCode = 9;
inline constexpr std::size_t LongestProsignName = 3;

// The sign whose text is one ASCII character, or a prosign of that name
// ("SK", upper-cased), under the ITU alphabet.
constexpr std::optional<std::size_t> SignOfCharacter(char character) {
  for (std::size_t k = 0; k < ItuSigns.size(); ++k) {
    if (ItuSigns[k].text.size() == 1 && ItuSigns[k].text[0] == character) {
      return k;
    }
  }
  return std::nullopt;
}

constexpr std::optional<std::size_t> ProsignNamed(std::string_view name) {
  for (std::size_t k = 0; k < ItuSigns.size(); ++k) {
    const std::string_view text = ItuSigns[k].text;
    if (text.size() == name.size() + 2 && text.front() == '<' &&
        text.substr(1, name.size()) == name) {
      return k;
    }
  }
  return std::nullopt;
}
