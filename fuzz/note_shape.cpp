#include "fuzz/note_shape.h"

#include "fuzz/model_rules.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

constexpr char Blank = ' ';
// A word and the blank behind it take at most this many characters.
constexpr std::size_t StoredCharLimit = 49;
constexpr std::size_t RoundTripWordLimit = 48;

bool IsLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

char Lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (;;) {
    std::size_t start = text.find_first_not_of(Blank);
    if (start == std::string_view::npos) {
      return words;
    }
    text.remove_prefix(start);
    std::size_t end = std::min(text.find(Blank), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// The blank behind a word is stored with it.
bool WordTooLong(std::string_view word, bool blankFollows) {
  return word.size() + (blankFollows ? 1 : 0) > StoredCharLimit;
}

void AddNotes(std::string_view code, std::vector<ShapeUnit>& body) {
  for (char symbol : code) {
    body.push_back({symbol == '.' ? ShapeSlot::DotNote : ShapeSlot::DashNote, symbol});
  }
}

void AddCharacter(char byte, std::vector<ShapeUnit>& body) {
  if (IsLetter(byte) || IsDigit(byte)) {
    AddNotes(model::MorseCodes[model::CodedCharacters.find(Lower(byte))], body);
  } else if (byte == '-') {
    // A dash in the text is a dash of its own token.
    body.push_back({ShapeSlot::DashNote, byte});
  } else if (byte == '\\' || byte == '{' || byte == '}') {
    body.push_back({ShapeSlot::Literal, '\\'});
    body.push_back({ShapeSlot::Literal, byte});
  } else if (byte != '.') {
    body.push_back({ShapeSlot::Literal, byte});
  }
  body.push_back({ShapeSlot::Literal, '/'});
}

} // namespace

NoteShape ExpectedNoteShape(std::string_view input) {
  std::string_view text = input.substr(0, input.find(model::EndOfDataByte));
  NoteShape shape;
  for (std::string_view word : SplitWords(text)) {
    bool blankFollows = word.data() + word.size() < text.data() + text.size();
    if (WordTooLong(word, blankFollows)) {
      return {true, {}};
    }
    for (char byte : word) {
      AddCharacter(byte, shape.body);
    }
    shape.body.push_back({ShapeSlot::Literal, '/'});
  }
  return shape;
}

bool IsRoundTripText(std::string_view input) {
  auto plain = [](char byte) { return IsLetter(byte) || IsDigit(byte) || byte == Blank; };
  if (!std::all_of(input.begin(), input.end(), plain)) {
    return false;
  }
  std::vector<std::string_view> words = SplitWords(input);
  return std::all_of(words.begin(), words.end(),
                     [](std::string_view word) { return word.size() <= RoundTripWordLimit; });
}

std::string ExpectedRoundTrip(std::string_view input) {
  std::string text;
  bool capitalNext = true;
  for (std::string_view word : SplitWords(input)) {
    std::size_t wordStart = text.size();
    std::transform(word.begin(), word.end(), std::back_inserter(text), Lower);
    if (capitalNext && IsLetter(text[wordStart])) {
      text[wordStart] = static_cast<char>(text[wordStart] - 'a' + 'A');
      capitalNext = false;
    }
    text += Blank;
  }
  return text;
}
