#include "fuzz/reference_decoder.h"

#include "fuzz/model_rules.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

// A token of this many bytes can never be a letter and stops the run.
constexpr std::size_t TokenByteLimit = 10;
// A word holds at most this many tokens, the one that ends it included.
constexpr std::size_t WordTokenLimit = 49;
// A word of one empty token is a sentence mark, and so is this token
// wherever it stands.
constexpr std::string_view SentenceMarkToken = "@";

bool IsLayoutByte(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// Blanks and line breaks after the last "/" are no token; anything else
// there is a token that is never closed.
std::optional<std::string_view> ClosedTokens(std::string_view input) {
  std::size_t lastSlash = input.rfind('/');
  std::size_t tailStart = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
  std::string_view tail = input.substr(tailStart);
  if (!std::all_of(tail.begin(), tail.end(), IsLayoutByte)) {
    return std::nullopt;
  }
  return input.substr(0, tailStart);
}

// Every token of `closed` is followed by its "/".
std::vector<std::string_view> SplitTokens(std::string_view closed) {
  std::vector<std::string_view> tokens;
  while (!closed.empty()) {
    std::size_t slash = closed.find('/');
    tokens.push_back(closed.substr(0, slash));
    closed.remove_prefix(slash + 1);
  }
  return tokens;
}

class WordDecoder {
public:
  void AddWord(const std::vector<std::string_view>& word) {
    if (word.size() == 1 && word[0].empty()) {
      text_ += ". ";
      capitalNext_ = true;
      return;
    }
    // The token that ends a word is not a letter of it.
    for (std::size_t k = 0; k + 1 < word.size(); ++k) {
      text_ += Decode(word[k], k == 0);
    }
    text_ += ' ';
  }

  const std::string& Text() const { return text_; }

private:
  char Decode(std::string_view token, bool firstInWord) {
    if (token == SentenceMarkToken) {
      capitalNext_ = true;
      return '.';
    }
    auto code = std::find(model::MorseCodes.begin(), model::MorseCodes.end(), token);
    if (code == model::MorseCodes.end()) {
      return '?';
    }
    char decoded =
        model::CodedCharacters[static_cast<std::size_t>(code - model::MorseCodes.begin())];
    bool letter = decoded >= 'a' && decoded <= 'z';
    if (letter && firstInWord && capitalNext_) {
      capitalNext_ = false;
      return static_cast<char>(decoded - 'a' + 'A');
    }
    return decoded;
  }

  std::string text_;
  // The first letter of the text, and of every word after a sentence mark.
  bool capitalNext_ = true;
};

} // namespace

ReferenceDecoding DecodeMorseReference(std::string_view input) {
  std::optional<std::string_view> closed =
      ClosedTokens(input.substr(0, input.find(model::EndOfDataByte)));
  if (!closed) {
    return {true, {}};
  }
  std::vector<std::string_view> tokens = SplitTokens(*closed);
  auto tooLong = [](std::string_view token) { return token.size() >= TokenByteLimit; };
  if (std::any_of(tokens.begin(), tokens.end(), tooLong)) {
    return {true, {}};
  }
  WordDecoder decoder;
  std::vector<std::string_view> word;
  for (std::size_t next = 0; next < tokens.size(); ++next) {
    word.push_back(tokens[next]);
    bool wordEnds = tokens[next].empty() || next + 1 == tokens.size();
    if (wordEnds) {
      decoder.AddWord(word);
      word.clear();
    } else if (word.size() == WordTokenLimit) {
      return {true, {}};
    }
  }
  return {false, decoder.Text()};
}
