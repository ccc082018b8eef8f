#include "conversion/encoder.h"

#include "conversion/console_line.h"
#include "conversion/input_file.h"

#include <string_view>

std::uint32_t RandomState = 0;

namespace {

constexpr char Blank = ' ';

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
