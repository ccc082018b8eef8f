#include "bench/bench_input.h"

#include "tests/model/morse_rules.h"

#include <array>
#include <cstddef>
#include <numeric>
#include <string>

namespace {

// splitmix64: small, fast, and the same sequence on every machine, which
// the standard library's distributions do not promise.
class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15U;
    std::uint64_t mixed = state_;
    mixed = (mixed ^ (mixed >> 30U)) * 0xBF58476D1CE4E5B9U;
    mixed = (mixed ^ (mixed >> 27U)) * 0x94D049BB133111EBU;
    return mixed ^ (mixed >> 31U);
  }

  // A whole number from 0 to n - 1.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32U) * n) >> 32U);
  }

  bool Chance(std::uint32_t perMille) { return Below(1000) < perMille; }

  template <std::size_t N> std::size_t Weighted(const std::array<std::uint32_t, N>& weights) {
    std::uint32_t total = std::accumulate(weights.begin(), weights.end(), 0U);
    std::uint32_t draw = Below(total);
    std::size_t index = 0;
    while (draw >= weights[index]) {
      draw -= weights[index++];
    }
    return index;
  }

private:
  std::uint64_t state_;
};

// English letter frequencies, in hundredths of a per cent.
constexpr std::array<std::uint32_t, 26> LetterWeights{817, 149, 278, 425, 1270, 223, 202, 609, 697,
                                                      15,  77,  403, 241, 675,  751, 193, 10,  599,
                                                      633, 906, 276, 98,  236,  15,  197, 7};
// Words of 1 to 12 letters, per mille, short words being the most common.
constexpr std::array<std::uint32_t, 12> WordLengthWeights{30, 170, 210, 160, 110, 90,
                                                          80, 60,  40,  25,  15,  10};
constexpr std::array<std::uint32_t, 3> SentenceEndWeights{88, 7, 5};
constexpr std::array<char, 3> SentenceEnds{'.', '?', '!'};

constexpr std::size_t LineWidth = 72;
constexpr std::size_t FlushSize = 64 * 1024;

struct Word {
  // Letters, a capital where one belongs, or the digits of a number.
  std::string chars;
  // The punctuation after the word, 0 for none.
  char mark = 0;
  bool endsSentence = false;
  bool endsParagraph = false;
};

class TextSource {
public:
  explicit TextSource(std::uint64_t seed) : random_(seed) {}

  Word Next() {
    bool startsSentence = wordsLeftInSentence_ == 0;
    if (startsSentence) {
      StartSentence();
    }
    Word word;
    word.chars = random_.Chance(20) ? Number() : Letters(startsSentence || random_.Chance(20));
    if (--wordsLeftInSentence_ == 0) {
      word.endsSentence = true;
      word.mark = SentenceEnds[random_.Weighted(SentenceEndWeights)];
      word.endsParagraph = --sentencesLeftInParagraph_ == 0;
    } else {
      word.mark = InnerMark();
    }
    return word;
  }

private:
  void StartSentence() {
    wordsLeftInSentence_ = 4 + random_.Below(17);
    if (sentencesLeftInParagraph_ == 0) {
      sentencesLeftInParagraph_ = 2 + random_.Below(6);
    }
  }

  std::string Letters(bool capital) {
    std::size_t length = 1 + random_.Weighted(WordLengthWeights);
    std::string letters;
    for (std::size_t k = 0; k < length; ++k) {
      letters.push_back(static_cast<char>('a' + random_.Weighted(LetterWeights)));
    }
    if (capital) {
      letters[0] = static_cast<char>(letters[0] - 'a' + 'A');
    }
    return letters;
  }

  std::string Number() {
    std::size_t length = 1 + random_.Below(4);
    std::string digits;
    for (std::size_t k = 0; k < length; ++k) {
      digits.push_back(static_cast<char>('0' + random_.Below(10)));
    }
    return digits;
  }

  char InnerMark() {
    std::uint32_t draw = random_.Below(1000);
    if (draw < 70) {
      return ',';
    }
    if (draw < 75) {
      return ';';
    }
    if (draw < 80) {
      return ':';
    }
    return 0;
  }

  Random random_;
  std::uint32_t wordsLeftInSentence_ = 0;
  std::uint32_t sentencesLeftInParagraph_ = 0;
};

// Words between blanks, lines broken before they pass the line width, and
// an empty line between paragraphs.
class TextLayout {
public:
  void Append(const Word& word, std::string& piece) {
    std::size_t length = word.chars.size() + (word.mark != 0 ? 1 : 0);
    if (column_ > 0) {
      if (paragraphEnded_) {
        piece += "\n\n";
        column_ = 0;
      } else if (column_ + 1 + length > LineWidth) {
        piece += '\n';
        column_ = 0;
      } else {
        piece += ' ';
        ++column_;
      }
    }
    piece += word.chars;
    if (word.mark != 0) {
      piece += word.mark;
    }
    column_ += length;
    paragraphEnded_ = word.endsParagraph;
  }

private:
  std::size_t column_ = 0;
  bool paragraphEnded_ = false;
};

// Each letter's code and "/", one more "/" after the word, and one more
// after the end of a sentence. Other punctuation has no notation.
void AppendMorse(const Word& word, std::string& piece) {
  for (char byte : word.chars) {
    piece += *model::CodeOf(byte);
    piece += '/';
  }
  piece += '/';
  if (word.endsSentence) {
    piece += '/';
  }
}

// The last bytes, too few for another word, filled so that the input still
// ends the way its kind must.
std::string TextTail(std::size_t count) {
  std::string tail;
  for (std::size_t k = 0; k < count; ++k) {
    tail += k % 2 == 0 ? ' ' : 'a';
  }
  return tail;
}

// A word of E's ("./" each) and, for an even count, a sentence mark.
std::string MorseTail(std::size_t count) {
  std::string tail;
  if (count == 0) {
    return tail;
  }
  std::size_t letters = count % 2 == 1 ? (count - 1) / 2 : (count - 2) / 2;
  for (std::size_t k = 0; k < letters; ++k) {
    tail += "./";
  }
  tail += count % 2 == 1 ? "/" : "//";
  return tail;
}

class Output {
public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(FlushSize * 2); }

  void Append(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= FlushSize) {
      Flush();
    }
  }

  bool Flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
    return !failed_;
  }

private:
  std::FILE* file_;
  std::string buffer_;
  bool failed_ = false;
};

} // namespace

std::optional<InputKind> InputKindNamed(std::string_view name) {
  if (name == "text") {
    return InputKind::Text;
  }
  if (name == "morse") {
    return InputKind::Morse;
  }
  return std::nullopt;
}

bool WriteBenchInput(InputKind kind, std::uint64_t size, std::uint64_t seed, std::FILE* out) {
  TextSource source(seed);
  TextLayout layout;
  Output output(out);
  std::uint64_t remaining = size;
  std::string piece;
  for (;;) {
    piece.clear();
    Word word = source.Next();
    if (kind == InputKind::Text) {
      layout.Append(word, piece);
    } else {
      AppendMorse(word, piece);
    }
    if (piece.size() > remaining) {
      break;
    }
    output.Append(piece);
    remaining -= piece.size();
  }
  auto tailSize = static_cast<std::size_t>(remaining);
  output.Append(kind == InputKind::Text ? TextTail(tailSize) : MorseTail(tailSize));
  return output.Flush() && std::fflush(out) == 0;
}
