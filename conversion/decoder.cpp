#include "conversion/decoder.h"

#include "conversion/console_line.h"
#include "conversion/input_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace {

constexpr char Slash = '/';
constexpr std::size_t TokenByteLimit = 10;
constexpr int CountedTokenLimit = 49;
constexpr char SentenceMark = '@';

enum class TokenEnd { SlashRead, InputEnded };

bool IsLayoutByte(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

void AppendToToken(std::string& token, char byte) {
  token.push_back(byte);
  if (token.size() == TokenByteLimit) {
    StopOnOverlongWord();
  }
}

// Reads up to the next "/". Blanks and line breaks that start a token are
// held back: if the input ends before anything else comes, they were only
// the layout after the last "/", however many there are.
TokenEnd ReadMorseToken(std::string& token) {
  token.clear();
  std::size_t layoutBytes = 0;
  bool onlyLayout = true;
  for (;;) {
    FetchedChar fetched = ReadInputChar();
    if (fetched.atEnd) {
      if (onlyLayout) {
        return TokenEnd::InputEnded;
      }
      // An open token can never be closed now.
      StopOnOverlongWord();
    }
    if (onlyLayout && IsLayoutByte(fetched.byte)) {
      if (++layoutBytes < TokenByteLimit) {
        token.push_back(fetched.byte);
      }
      continue;
    }
    if (onlyLayout && layoutBytes >= TokenByteLimit) {
      StopOnOverlongWord();
    }
    onlyLayout = false;
    if (fetched.byte == Slash) {
      return TokenEnd::SlashRead;
    }
    AppendToToken(token, fetched.byte);
  }
}

int MorseTableIndex(std::string_view token) {
  for (std::size_t k = 0; k < MorseTable.size(); ++k) {
    if (MorseTable[k] == token) {
      return static_cast<int>(k);
    }
  }
  return -1;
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
  std::string token;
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
    std::string& slot = tokens[static_cast<std::size_t>(stored++)];
    slot = token;
    if (slot.empty() || InputAtEnd()) {
      break;
    }
  }
  // The token that ends a word is stored but never counted.
  WordLength = stored - 1;
  if (stored == 1 && tokens[0].empty()) {
    tokens[0].assign(1, SentenceMark);
    WordLength = 1;
  }
  return true;
}

void MorseWordToText(const WordTokenList& tokens, WordCharBuffer& chars) {
  for (std::size_t position = 0; position < static_cast<std::size_t>(WordLength); ++position) {
    chars[position] = DecodeToken(tokens[position], position == 0);
  }
}
