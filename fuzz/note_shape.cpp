/*
 * Predicts the notes and literal bytes for a text without running the program. The input is cut at
 * its end-of-data byte, split into words at blanks and each word into characters with their
 * combining marks; then every character appends its units to one shared body. A word over the
 * storage limit discards the whole prediction and reports a stop instead. Words and characters are
 * views into the caller's text, so that text must outlive them. The round-trip functions use the
 * same word splitting.
 */
#include "fuzz/note_shape.h"

#include "tests/model/morse_rules.h"

#include "conversion/letter_folding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr char Blank = ' ';
// A word and the blank behind it take at most this many characters.
constexpr std::size_t StoredCharLimit = 49;
// One less than the 49 stored characters, so such a word fits even with a blank behind it.
constexpr std::size_t RoundTripWordLimit = 48;

bool IsLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The table of letters with diacritics is data from the Unicode database,
// shared with the program; the decoding around it is the model's own.
char FoldedLetterOf(char32_t codePoint) {
  // A result of 0 means no letter, which callers test as false. Each range check comes before the
  // subtraction that makes the table index.
  if (codePoint >= FirstLatinCodePoint && codePoint <= LastLatinCodePoint) {
    return FoldedLatinLetters[codePoint - FirstLatinCodePoint];
  }
  if (codePoint >= FirstLatinAdditionalCodePoint && codePoint <= LastLatinAdditionalCodePoint) {
    return FoldedLatinAdditionalLetters[codePoint - FirstLatinAdditionalCodePoint];
  }
  return 0;
}

char Lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Runs of blanks, and blanks at either end, give no empty words, so callers may read a word's
// first byte. The views keep pointing into the original text, which lets ExpectedNoteShape see
// whether anything follows a word.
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

// One character of the text: a well-formed UTF-8 sequence, or one byte.
struct Character {
  std::string_view bytes;
  // For a lone byte this is the byte's own value, so a stray byte E9 and a two-byte U+00E9 share
  // it; the length of `bytes` tells them apart.
  char32_t codePoint;
};

// The code point of a well-formed sequence at the start of `text`, by the
// definition of UTF-8: the shortest form of a scalar value.
std::optional<Character> SequenceAt(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = (lead >> 5U) == 0x6    ? 2
                       : (lead >> 4U) == 0xE  ? 3
                       : (lead >> 3U) == 0x1E ? 4
                                              : 0;
  // Plain ASCII ends here too, with length 0, and the caller then takes it as a single byte.
  if (length == 0 || text.size() < length) {
    return std::nullopt;
  }
  // The mask leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9
  // starts with 3 and becomes 3 * 64 + 0x29 = 0xE9.
  char32_t codePoint = lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    auto byte = static_cast<unsigned char>(text[k]);
    if ((byte & 0xC0U) != 0x80U) {
      return std::nullopt;
    }
    codePoint = (codePoint << 6U) | (byte & 0x3FU);
  }
  constexpr char32_t SmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused and its bytes
  // are read one by one.
  if (codePoint < SmallestOfLength[length] || surrogate || codePoint > 0x10FFFF) {
    return std::nullopt;
  }
  return Character{text.substr(0, length), codePoint};
}

// A character with the combining marks that belong to it.
struct Grapheme {
  Character character;
  std::vector<char32_t> marks;
};

constexpr std::size_t MostMarks = 30;

bool IsMark(const Character& character) {
  return character.bytes.size() > 1 && character.codePoint >= 0x300 && character.codePoint <= 0x36F;
}

// Letters, digits, "." and "-" take their marks as nothing; any other
// character but layout keeps up to 30 of them.
bool TakesMarksAsNothing(const Character& character) {
  if (character.bytes.size() > 1) {
    return FoldedLetterOf(character.codePoint) != 0;
  }
  char byte = character.bytes[0];
  return IsLetter(byte) || IsDigit(byte) || byte == '.' || byte == '-';
}

bool IsLayoutByte(const Character& character) {
  return character.bytes == "\t" || character.bytes == "\r" || character.bytes == "\n";
}

std::vector<Grapheme> SplitCharacters(std::string_view word) {
  std::vector<Grapheme> graphemes;
  while (!word.empty()) {
    std::optional<Character> sequence = SequenceAt(word);
    // A byte that starts no well-formed sequence stands alone, so each round removes at least one
    // byte and the loop ends.
    Character character =
        sequence ? *sequence : Character{word.substr(0, 1), static_cast<unsigned char>(word[0])};
    word.remove_prefix(character.bytes.size());
    if (IsMark(character) && !graphemes.empty()) {
      Grapheme& before = graphemes.back();
      if (TakesMarksAsNothing(before.character)) {
        continue;
      }
      // A mark after a layout byte, or the 31st after another character, falls through and becomes
      // a character of its own, which counts towards the word limit.
      if (!IsLayoutByte(before.character) && before.marks.size() < MostMarks) {
        before.marks.push_back(character.codePoint);
        continue;
      }
    }
    graphemes.push_back({character, {}});
  }
  return graphemes;
}

// The blank behind a word is stored with it.
bool WordTooLong(std::size_t characters, bool blankFollows) {
  // 48 characters with a blank, or 49 at the very end of the text, both come to 49 and pass.
  return characters + (blankFollows ? 1 : 0) > StoredCharLimit;
}

void AddNotes(std::string_view code, std::vector<ShapeUnit>& body) {
  for (char symbol : code) {
    body.push_back({symbol == '.' ? ShapeSlot::DotNote : ShapeSlot::DashNote, symbol});
  }
}

void AddLiteral(std::string_view bytes, std::vector<ShapeUnit>& body) {
  for (char byte : bytes) {
    body.push_back({ShapeSlot::Literal, byte});
  }
}

// A dot adds no unit here, yet AddCharacter still closes it with a slash.
void AddByte(char byte, std::vector<ShapeUnit>& body) {
  if (IsLetter(byte) || IsDigit(byte)) {
    AddNotes(*model::CodeOf(byte), body);
  } else if (byte == '-') {
    // A dash in the text is a dash of its own token.
    body.push_back({ShapeSlot::DashNote, byte});
  } else if (byte == '\\' || byte == '{' || byte == '}') {
    AddLiteral({"\\", 1}, body);
    AddLiteral({&byte, 1}, body);
  } else if (byte != '.') {
    AddLiteral({&byte, 1}, body);
  }
}

// "\uN?" for each UTF-16 unit, N signed.
std::string UnicodeEscape(char32_t codePoint) {
  std::vector<std::int32_t> units;
  // U+1F600 needs two units: 0xF600 splits into 0x3D and 0x200, giving 0xD83D and 0xDE00, which
  // are written as -10179 and -8704.
  if (codePoint >= 0x10000) {
    units = {static_cast<std::int32_t>(0xD800 + ((codePoint - 0x10000) >> 10U)),
             static_cast<std::int32_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FFU))};
  } else {
    units = {static_cast<std::int32_t>(codePoint)};
  }
  std::string escape;
  for (std::int32_t unit : units) {
    escape += "\\u" + std::to_string(unit > 0x7FFF ? unit - 0x10000 : unit) + "?";
  }
  return escape;
}

void AddCharacter(const Grapheme& grapheme, std::vector<ShapeUnit>& body) {
  const Character& character = grapheme.character;
  if (character.bytes.size() == 1) {
    AddByte(character.bytes[0], body);
  } else if (char letter = FoldedLetterOf(character.codePoint)) {
    AddByte(letter, body);
  } else {
    AddLiteral(UnicodeEscape(character.codePoint), body);
  }
  for (char32_t mark : grapheme.marks) {
    AddLiteral(UnicodeEscape(mark), body);
  }
  body.push_back({ShapeSlot::Literal, '/'});
}

} // namespace

NoteShape ExpectedNoteShape(std::string_view input) {
  std::string_view text = input.substr(0, input.find(model::EndOfDataByte));
  if (text.starts_with(model::ByteOrderMark)) {
    text.remove_prefix(model::ByteOrderMark.size());
  }
  NoteShape shape;
  for (std::string_view word : SplitWords(text)) {
    bool blankFollows = word.data() + word.size() < text.data() + text.size();
    std::vector<Grapheme> characters = SplitCharacters(word);
    if (WordTooLong(characters.size(), blankFollows)) {
      // Units already built for earlier words are dropped as well.
      return {true, {}};
    }
    for (const Grapheme& character : characters) {
      AddCharacter(character, shape.body);
    }
    // With the slash behind its last character a word ends in two: "a b" gives ".-//-...//", notes
    // shown as signs.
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
  // Words within this limit never make ExpectedNoteShape stop. A text without words passes too.
  return std::all_of(words.begin(), words.end(),
                     [](std::string_view word) { return word.size() <= RoundTripWordLimit; });
}

std::string ExpectedRoundTrip(std::string_view input) {
  std::string text;
  // Stays set past words that start with a digit: "12 ab CD" becomes "12 Ab cd ".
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
