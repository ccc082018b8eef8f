#include "conversion/encoder.h"

#include "conversion/console_line.h"
#include "conversion/input_file.h"

#include <string_view>

std::uint32_t RandomState = 0;

namespace {

constexpr char Blank = ' ';
constexpr std::string_view DotNotes = "defgahklmn";
constexpr std::string_view DashNotes = "DEFGAHKLMN";

MorseToken TokenFor(char byte) {
  if (byte >= 'A' && byte <= 'Z') {
    return MorseTable[static_cast<std::size_t>(byte - 'A')];
  }
  if (byte >= '0' && byte <= '9') {
    return MorseTable[static_cast<std::size_t>(LetterCount + byte - '0')];
  }
  if (byte == '.') {
    return {};
  }
  return std::string_view(&byte, 1);
}

char DrawNote(std::string_view notes) {
  return notes[RandomBelow(static_cast<std::uint32_t>(notes.size()))];
}

} // namespace

bool ReadTextWord(WordCharBuffer& chars) {
  FetchedChar fetched = ReadInputChar();
  while (fetched.byte == Blank) {
    fetched = ReadInputChar();
  }
  if (fetched.atEnd) {
    return false;
  }
  int stored = 0;
  for (;;) {
    chars[static_cast<std::size_t>(stored++)] = UpperAscii(fetched.byte);
    if (stored == WordCharCapacity) {
      StopOnOverlongWord();
    }
    // The blank that ends a word is stored behind it but not counted.
    if (fetched.byte == Blank) {
      WordLength = stored - 1;
      return true;
    }
    if (InputAtEnd()) {
      WordLength = stored;
      return true;
    }
    fetched = ReadInputChar();
  }
}

void TextWordToMorse(const WordCharBuffer& chars, WordTokenList& tokens) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(WordLength); ++i) {
    tokens[i] = TokenFor(chars[i]);
  }
}

MorseToken MorseToNotes(MorseToken token) {
  for (char& symbol : token.Bytes()) {
    if (symbol == '.') {
      symbol = DrawNote(DotNotes);
    } else if (symbol == '-') {
      symbol = DrawNote(DashNotes);
    }
  }
  return token;
}

std::uint32_t RandomBelow(std::uint32_t n) {
  RandomState = RandomState * 134775813U + 1U;
  return static_cast<std::uint32_t>((std::uint64_t{RandomState} * n) >> 32U);
}
