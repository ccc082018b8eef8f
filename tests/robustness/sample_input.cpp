/*
 * Generates pseudo-random words and writes them as text or as Morse notation until the requested
 * size is reached. NextPiece drives the work: NextWord draws a word and its place in the sentence,
 * and AppendText or AppendMorse adds it to piece_. The random state, the sentence counter and
 * first_ carry over between pieces. The same kind, seed and size give the same bytes, so adding,
 * removing or reordering draws changes the input for every seed.
 */
#include "sample_input.h"

#include "tests/model/morse_rules.h"

#include <array>

namespace {

constexpr std::size_t PieceSize = 64 * 1024;

// Word lengths 1 to 12 weighted roughly as in prose.
constexpr std::array<std::uint32_t, 12> LengthWeights{3, 17, 21, 16, 11, 9, 8, 6, 4, 2, 2, 1};
// A Morse character takes up to 6 bytes with its "/": 7 of them and the
// "/"s that close the word and the sentence stay within the 48 characters
// of a text word.
constexpr std::size_t SpacedMorseLongestWord = 7;
constexpr std::uint32_t NumberOneIn = 16;
constexpr std::uint32_t LineBreakOneIn = 4;

char Lower(char letter) { return static_cast<char>(letter - 'A' + 'a'); }

} // namespace

SampleInput::SampleInput(SampleKind kind, std::uint64_t seed, std::uint64_t size)
    : kind_(kind), randomState_(seed), remaining_(size) {}

// splitmix64: quick, and unrelated to the program's own generator.
std::uint32_t SampleInput::Below(std::uint32_t bound) {
  randomState_ += 0x9E3779B97F4A7C15U;
  std::uint64_t mixed = randomState_;
  mixed = (mixed ^ (mixed >> 30U)) * 0xBF58476D1CE4E5B9U;
  mixed = (mixed ^ (mixed >> 27U)) * 0x94D049BB133111EBU;
  mixed ^= mixed >> 31U;
  // Scales the upper 32 bits to 0 up to bound - 1 without a division: with a bound of 10, upper
  // bits of 0x80000000 give 5.
  return static_cast<std::uint32_t>(((mixed >> 32U) * bound) >> 32U);
}

SampleInput::Word SampleInput::NextWord() {
  Word word{{}, wordsLeftInSentence_ == 0, false};
  if (word.startsSentence) {
    // A sentence has 3 to 15 words. The start flag was read from the counter above, before this
    // refill.
    wordsLeftInSentence_ = 3 + Below(13);
  }
  word.endsSentence = --wordsLeftInSentence_ == 0;

  bool number = Below(NumberOneIn) == 0;
  std::size_t length = 1;
  if (number) {
    length += Below(4);
  } else {
    std::uint32_t pick = Below(100);
    // The weights add up to 100, so a pick below 100 stops inside the table. A pick of 25 loses 3
    // and then 17, and the remaining 5 is below 21: length 3.
    while (pick >= LengthWeights[length - 1]) {
      pick -= LengthWeights[length - 1];
      ++length;
    }
  }
  if (kind_ == SampleKind::SpacedMorse && length > SpacedMorseLongestWord) {
    length = SpacedMorseLongestWord;
  }
  for (std::size_t k = 0; k < length; ++k) {
    std::uint32_t symbol = number ? 26 + Below(10) : Below(26);
    word.characters.push_back(model::CodedCharacters[symbol]);
  }
  return word;
}

void SampleInput::AppendText(const Word& word) {
  if (!first_) {
    // The separator goes before a word, not after it, so the input never ends in a blank; first_
    // spans pieces, so a later piece starts with its separator.
    piece_.push_back(word.startsSentence && Below(LineBreakOneIn) == 0 ? '\n' : ' ');
  }
  for (std::size_t k = 0; k < word.characters.size(); ++k) {
    char character = word.characters[k];
    bool capital = k == 0 && word.startsSentence;
    piece_.push_back(character >= 'A' && character <= 'Z' && !capital ? Lower(character)
                                                                      : character);
  }
  if (word.endsSentence) {
    piece_.push_back('.');
  }
}

// The word "AB" at the end of a sentence becomes ".-/-...///".
void SampleInput::AppendMorse(const Word& word) {
  if (!first_ && kind_ == SampleKind::SpacedMorse) {
    piece_.push_back(' ');
  }
  for (char character : word.characters) {
    piece_ += *model::CodeOf(character);
    piece_.push_back('/');
  }
  piece_.push_back('/');
  if (word.endsSentence) {
    piece_.push_back('/');
  }
}

// The view points into piece_ and holds only until the next call. A piece may pass PieceSize by
// part of a word, as words are not split.
std::string_view SampleInput::NextPiece() {
  piece_.clear();
  while (remaining_ > 0 && piece_.size() < PieceSize) {
    std::size_t before = piece_.size();
    Word word = NextWord();
    if (kind_ == SampleKind::Text) {
      AppendText(word);
    } else {
      AppendMorse(word);
    }
    first_ = false;
    std::size_t added = piece_.size() - before;
    // The last word may overshoot the size, and a plain unsigned subtraction would then wrap to a
    // huge remainder.
    remaining_ = added >= remaining_ ? 0 : remaining_ - added;
  }
  return piece_;
}
