#pragma once

// The state that the driver and the two converters share word by word, and
// the Morse code table. Buffers are indexed from 0: the k-th character or
// token of a word is entry k - 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A text word with its terminating blank takes at most 49 characters; the
// 50th stops the run.
inline constexpr int WordCharCapacity = 50;
// Enough for the longest word either reader lets through: 49 characters of
// text, or 48 counted Morse tokens and the one that ends the word.
inline constexpr int WordTokenCapacity = 49;

// The bytes of one token of a text: a Morse code, or a character passed
// through (at most the four bytes of a UTF-8 sequence).
class MorseToken {
public:
  static constexpr std::size_t Capacity = 10;

  constexpr MorseToken() = default;
  constexpr MorseToken(std::string_view text) { Assign(text); }
  template <std::size_t N> constexpr MorseToken(const char (&text)[N]) { Assign({text, N - 1}); }

  constexpr std::string_view View() const { return {bytes_.data(), length_}; }

  constexpr void Assign(std::string_view text) {
    length_ = 0;
    for (char byte : text.substr(0, Capacity)) {
      bytes_[length_++] = byte;
    }
  }

private:
  std::array<char, Capacity> bytes_{};
  // Not a byte type, so that stores through the bytes cannot change it;
  // small, so that a token copies as one 16-byte move.
  std::uint32_t length_ = 0;
};

// One character of a word. A character of one byte (an ASCII byte, or any
// byte that is not part of a well-formed UTF-8 sequence) is that byte's
// value; a character of a UTF-8 sequence of two to four bytes holds those
// bytes, the first in the lowest eight bits, so that its value is above 255.
using TextChar = std::uint32_t;

constexpr TextChar SingleByteChar(char byte) { return static_cast<unsigned char>(byte); }
constexpr bool IsMultiByteChar(TextChar character) { return character > 0xFF; }

// A tab, CR or LF: the text's layout, which the key and the melody read as
// a word's end and on which no combining mark sits.
constexpr bool IsLayout(TextChar character) {
  return character == '\t' || character == '\r' || character == '\n';
}

// The UTF-8 bytes of a character of two to four bytes.
constexpr MorseToken Utf8BytesOf(TextChar character) {
  auto lead = static_cast<unsigned char>(character);
  std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  std::array<char, 4> bytes{};
  for (std::size_t k = 0; k < length; ++k) {
    bytes[k] = static_cast<char>((character >> (8 * k)) & 0xFFU);
  }
  return MorseToken({bytes.data(), length});
}

// The combining marks (U+0300 to U+036F) joined to a character passed
// through, which stays in the word as it is. Past the 30th mark of one
// character, as Unicode's stream-safe form has it, a mark starts a
// character of its own.
inline constexpr std::size_t MostJoinedMarks = 30;

struct JoinedMarks {
  std::uint8_t count = 0;
  // Each mark's two UTF-8 bytes.
  std::array<char, 2 * MostJoinedMarks> bytes{};

  std::string_view View() const { return {bytes.data(), std::size_t{2} * count}; }
};

using WordCharBuffer = std::array<TextChar, WordCharCapacity>;
using WordMarkBuffer = std::array<JoinedMarks, WordCharCapacity>;
// A decoded token is a byte, or a prosign of up to five ("<SOS>").
inline constexpr std::size_t LongestDecodedToken = 5;
using WordTextBuffer = std::array<char, WordTokenCapacity * LongestDecodedToken + 1>;

// A token of Morse to text, kept as the key that decodes it: its dots and
// dashes as the bits of a number from the lowest up (dot 0, dash 1), and a
// 1 above the last, so that every code has a key of its own and the empty
// token is 1. A token with any other sign is NoCodeKey, and the token "@"
// SentenceMarkKey.
using MorseKey = std::uint32_t;
using WordKeyList = std::array<MorseKey, WordTokenCapacity>;

inline constexpr MorseKey NoCodeKey = 0;
inline constexpr MorseKey SentenceMarkKey = MorseKey{1} << 20U;

// What the driver and the converters share word by word, in one run.
struct WordState {
  // Text to notes: the characters of the word.
  WordCharBuffer WordChars{};
  // Bit k is set when marks are joined to the character at k, and
  // WordMarks[k] holds them.
  std::uint64_t MarkedChars = 0;
  WordMarkBuffer WordMarks{};
  // Morse to text: the tokens of the word, each as its key, and the decoded
  // characters, a byte each in the basic alphabet.
  WordKeyList WordKeys{};
  WordTextBuffer WordText{};
  // The counted entries of the current word, set by each converter's reader.
  std::int32_t WordLength = 0;
  // The next word's first letter is written as a capital (Morse to text).
  bool CapitalNext = false;
  // The bytes of the decoded text in an alphabet beside the basic one.
  std::int32_t WordTextLength = 0;
};

// International Morse Code: the letters A to Z, then the digits 0 to 9.
inline constexpr std::array<MorseToken, 36> MorseTable{
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};

inline constexpr int LetterCount = 26;

// Upper-cases "a" to "z" and leaves every other byte as it is.
constexpr char UpperAscii(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}
