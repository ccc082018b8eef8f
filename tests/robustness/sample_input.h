#pragma once

// Input for the program of any size, made piece by piece from a seed, so
// that a feeder and a checker can each make the same bytes without holding
// more than a piece of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class SampleKind {
  // Words of letters and digits between blanks; a sentence starts with a
  // capital and ends in "." followed by a blank or a line break.
  Text,
  // The Morse notation of such text: "/" after each letter, one more after
  // each word and one more after each sentence.
  Morse,
  // Morse notation with a blank between words, of words short enough that
  // the same bytes are also text whose words are never too long.
  SpacedMorse,
};

class SampleInput {
public:
  // The input holds at least `size` bytes: it ends with the word that
  // reaches that size.
  SampleInput(SampleKind kind, std::uint64_t seed, std::uint64_t size);

  // The next piece, of whole words; empty once the input is complete.
  std::string_view NextPiece();

private:
  struct Word {
    std::string characters;
    bool startsSentence;
    bool endsSentence;
  };

  std::uint32_t Below(std::uint32_t bound);
  Word NextWord();
  void AppendText(const Word& word);
  void AppendMorse(const Word& word);

  SampleKind kind_;
  std::uint64_t randomState_;
  std::uint64_t remaining_;
  std::size_t wordsLeftInSentence_ = 0;
  bool first_ = true;
  std::string piece_;
};
