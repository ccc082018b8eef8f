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
// The 49th counted token of a word stops the run.
constexpr int CountedTokenLimit = 49;
constexpr char SentenceMark = '@';

enum class TokenEnd { SlashRead, InputEnded };

bool IsLayoutByte(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// At the end of the input: the line of its last byte, which is not on the
// line that a last LF begins.
std::uint64_t LineOfLastByte() {
  return InputLineNumber() - (LastByteRead(InputFile) == '\n' ? 1 : 0);
}

// Reads up to the next "/". Blanks, tabs and line breaks are layout wherever
// they stand: they are no part of the token and count toward no limit.
TokenEnd ReadMorseToken(MorseToken& token) {
  token.Clear();
  for (;;) {
    FetchedChar fetched = ReadInputChar();
    if (fetched.atEnd) {
      // A letter is only complete with its "/": guessing would hide a
      // damaged file.
      if (!token.Empty()) {
        StopOnOverlongWord(OverlongWord::EndsInsideLetter, LineOfLastByte());
      }
      return TokenEnd::InputEnded;
    }
    if (fetched.byte == Slash) {
      return TokenEnd::SlashRead;
    }
    if (IsLayoutByte(fetched.byte)) {
      if (fetched.byte == '\n') {
        CountInputLineBreak();
      }
      continue;
    }
    token.Append(fetched.byte);
    if (token.Size() == MorseToken::Capacity) {
      StopOnOverlongWord(OverlongWord::MorseLetter, InputLineNumber());
    }
  }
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
  int counted = 0;
  MorseToken token;
  for (;;) {
    if (ReadMorseToken(token) == TokenEnd::InputEnded) {
      // Input that ends right after a token's "/" ends the word with it.
      WordLength = counted;
      return counted > 0;
    }
    // The empty token, the word's second "/", ends the word; it is stored
    // but not counted.
    tokens[static_cast<std::size_t>(counted)] = token;
    if (token.Empty()) {
      break;
    }
    if (++counted == CountedTokenLimit) {
      StopOnOverlongWord(OverlongWord::MorseWord, InputLineNumber());
    }
  }
  WordLength = counted;
  if (counted == 0) {
    tokens[0] = std::string_view(&SentenceMark, 1);
    WordLength = 1;
  }
  return true;
}

void MorseWordToText(const WordTokenList& tokens, WordCharBuffer& chars) {
  for (std::size_t position = 0; position < static_cast<std::size_t>(WordLength); ++position) {
    chars[position] = SingleByteChar(DecodeToken(tokens[position].View(), position == 0));
  }
}
