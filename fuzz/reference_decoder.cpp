#include "fuzz/reference_decoder.h"

#include "tests/model/morse_rules.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// A token of this many signs can never be a letter and stops the run.
constexpr std::size_t TokenByteLimit = 10;
// A word may count at most this many letters.
constexpr std::size_t CountedLetterLimit = 48;
// A word of one empty token is a sentence mark, and so is this token
// wherever it stands.
constexpr std::string_view SentenceMarkToken = "@";

bool IsLayoutByte(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// The input without its byte-order mark, cut at the end of the data, with
// its layout left out: blanks and line breaks count nowhere.
std::string SignsAndSlashes(std::string_view input) {
  input = input.substr(0, input.find(model::EndOfDataByte));
  if (input.starts_with(model::ByteOrderMark)) {
    input.remove_prefix(model::ByteOrderMark.size());
  }
  std::string signs;
  std::copy_if(input.begin(), input.end(), std::back_inserter(signs),
               [](char byte) { return !IsLayoutByte(byte); });
  return signs;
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
  void AddSentenceMark() {
    text_ += ". ";
    capitalNext_ = true;
  }

  void AddWord(const std::vector<std::string_view>& letters) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      text_ += Decode(letters[k], k == 0);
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
    const char coded = model::CharacterOfCode(token);
    if (coded == '\0') {
      return '?';
    }
    const char decoded = model::Lower(coded);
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
  std::string signs = SignsAndSlashes(input);
  // A letter is only complete with its "/".
  if (!signs.empty() && signs.back() != '/') {
    return {true, {}};
  }
  std::vector<std::string_view> tokens = SplitTokens(signs);
  auto tooLong = [](std::string_view token) { return token.size() >= TokenByteLimit; };
  if (std::any_of(tokens.begin(), tokens.end(), tooLong)) {
    return {true, {}};
  }
  WordDecoder decoder;
  std::vector<std::string_view> letters;
  for (std::string_view token : tokens) {
    if (!token.empty()) {
      letters.push_back(token);
      if (letters.size() > CountedLetterLimit) {
        return {true, {}};
      }
    } else if (letters.empty()) {
      decoder.AddSentenceMark();
    } else {
      decoder.AddWord(letters);
      letters.clear();
    }
  }
  // The input may end right after a letter's "/": that letter ends its word.
  if (!letters.empty()) {
    decoder.AddWord(letters);
  }
  return {false, decoder.Text()};
}
