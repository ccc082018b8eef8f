#include "conversion/decoder.h"

#include "conversion/console_line.h"
#include "conversion/input_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

constexpr char Slash = '/';
constexpr int CountedTokenLimit = 49;
constexpr char SentenceMark = '@';

enum class TokenEnd { SlashRead, InputEnded };

bool IsLayoutByte(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

void AppendToToken(MorseToken& token, char byte) {
  token.Append(byte);
  if (token.Size() == MorseToken::Capacity) {
    StopOnOverlongWord();
  }
}

// Reads up to the next "/". Blanks and line breaks that start a token are
// held back: if the input ends before anything else comes, they were only
// the layout after the last "/", however many there are.
TokenEnd ReadMorseToken(MorseToken& token) {
  token.Clear();
  FetchedChar fetched = ReadInputChar();
  std::size_t layoutBytes = 0;
  for (; !fetched.atEnd && IsLayoutByte(fetched.byte); fetched = ReadInputChar()) {
    if (++layoutBytes < MorseToken::Capacity) {
      token.Append(fetched.byte);
    }
  }
  if (fetched.atEnd) {
    return TokenEnd::InputEnded;
  }
  if (layoutBytes >= MorseToken::Capacity) {
    StopOnOverlongWord();
  }
  while (fetched.byte != Slash) {
    AppendToToken(token, fetched.byte);
    fetched = ReadInputChar();
    // An open token can never be closed now.
    if (fetched.atEnd) {
      StopOnOverlongWord();
    }
  }
  return TokenEnd::SlashRead;
}

// A code of one to five dots and dashes, read as a binary number (dot 0,
// dash 1) behind a leading 1, gives a key below 64 that no other code has.
constexpr std::size_t LongestCode = 5;
constexpr std::size_t KeyCount = std::size_t{1} << (LongestCode + 1);

constexpr std::optional<std::size_t> KeyOf(std::string_view token) {
  if (token.empty() || token.size() > LongestCode) {
    return std::nullopt;
  }
  std::size_t key = 1;
  for (char symbol : token) {
    if (symbol != '.' && symbol != '-') {
      return std::nullopt;
    }
    key = key * 2 + (symbol == '-' ? 1 : 0);
  }
  return key;
}

constexpr std::array<std::int8_t, KeyCount> TableIndexByKey = [] {
  std::array<std::int8_t, KeyCount> indexByKey{};
  indexByKey.fill(-1);
  for (std::size_t k = 0; k < MorseTable.size(); ++k) {
    indexByKey[*KeyOf(MorseTable[k].View())] = static_cast<std::int8_t>(k);
  }
  return indexByKey;
}();

int MorseTableIndex(std::string_view token) {
  std::optional<std::size_t> key = KeyOf(token);
  return key ? TableIndexByKey[*key] : -1;
}

char DecodeToken(std::string_view token, bool firstInWord) {
  if (token.size() == 1 && token[0] == SentenceMark) {
    CapitalNext = true;
    return '.';
  }
  int index = MorseTableIndex(token);
  if (index < 0) {
    return '?';
  }
  if (index >= LetterCount) {
    return static_cast<char>('0' + index - LetterCount);
  }
  if (CapitalNext && firstInWord) {
    CapitalNext = false;
    return static_cast<char>('A' + index);
  }
  return static_cast<char>('a' + index);
}

} // namespace

bool ReadMorseWord(WordTokenList& tokens) {
  int stored = 0;
  MorseToken token;
  for (;;) {
    if (ReadMorseToken(token) == TokenEnd::InputEnded) {
      if (stored == 0) {
        return false;
      }
      break;
    }
    // Every token stored so far is followed by this one, so all count.
    if (stored == CountedTokenLimit) {
      StopOnOverlongWord();
    }
    tokens[static_cast<std::size_t>(stored++)] = token;
    if (token.Empty() || InputAtEnd()) {
      break;
    }
  }
  // The token that ends a word is stored but never counted.
  WordLength = stored - 1;
  if (stored == 1 && tokens[0].Empty()) {
    tokens[0] = std::string_view(&SentenceMark, 1);
    WordLength = 1;
  }
  return true;
}

void MorseWordToText(const WordTokenList& tokens, WordCharBuffer& chars) {
  for (std::size_t position = 0; position < static_cast<std::size_t>(WordLength); ++position) {
    chars[position] = DecodeToken(tokens[position].View(), position == 0);
  }
}
