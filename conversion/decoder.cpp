#include "conversion/decoder.h"

#include "conversion/console_line.h"
#include "conversion/input_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// The 49th counted token of a word stops the run.
constexpr int CountedTokenLimit = 49;
// A token may hold nine signs; the tenth stops the run.
constexpr unsigned SignLimit = 10;
constexpr char SentenceMark = '@';

enum class Step { Next, WordEnded, EndOfData };

// One word as it is read, token by token. A token's key grows by one bit
// with every sign, so that its length counts the signs; a sign that is no
// dot or dash marks the token as no code, or as a sentence mark if it is a
// lone "@". Blanks, tabs and line breaks are layout wherever they stand:
// no part of a token, and counted toward no limit.
class WordScan {
public:
  explicit WordScan(WordKeyList& keys) : keys_(keys) {}

  // Takes one byte that is not the end of the data.
  Step Take(char byte) {
    // "-" "." and "/" are three bytes in a row: one subtraction tells them.
    auto offset = static_cast<unsigned>(static_cast<unsigned char>(byte)) - '-';
    if (offset < 2) [[likely]] {
      AddSign(offset ^ 1U);
      return Step::Next;
    }
    if (offset == 2) {
      return EndToken();
    }
    return TakeOther(byte);
  }

  bool TokenOpen() const { return key_ != EmptyTokenKey; }
  int Counted() const { return counted_; }

private:
  static constexpr unsigned NoOther = 0;
  static constexpr unsigned LoneMark = 1;
  static constexpr unsigned OtherSign = 2;
  static constexpr MorseKey KeyLimit = MorseKey{1} << SignLimit;

  void AddSign(unsigned bit) {
    key_ = key_ * 2 + bit;
    if (key_ >= KeyLimit) [[unlikely]] {
      StopOnOverlongWord(OverlongWord::MorseLetter, InputLineNumber());
    }
  }

  Step TakeOther(char byte) {
    if (byte == EndOfDataByte) {
      return Step::EndOfData;
    }
    if (byte == '\n') {
      CountInputLineBreak();
    } else if (byte != ' ' && byte != '\t' && byte != '\r') {
      other_ |= key_ == EmptyTokenKey && byte == SentenceMark ? LoneMark : OtherSign;
      AddSign(0);
    }
    return Step::Next;
  }

  MorseKey TokenKey() const {
    if (other_ == NoOther) [[likely]] {
      return key_;
    }
    return other_ == LoneMark && key_ == 2 ? SentenceMarkKey : NoCodeKey;
  }

  // The empty token, the word's second "/", ends the word; it is stored
  // but not counted.
  Step EndToken() {
    keys_[static_cast<std::size_t>(counted_)] = TokenKey();
    if (key_ == EmptyTokenKey) {
      return Step::WordEnded;
    }
    if (++counted_ == CountedTokenLimit) {
      StopOnOverlongWord(OverlongWord::MorseWord, InputLineNumber());
    }
    key_ = EmptyTokenKey;
    other_ = NoOther;
    return Step::Next;
  }

  WordKeyList& keys_;
  int counted_ = 0;
  MorseKey key_ = EmptyTokenKey;
  unsigned other_ = NoOther;
};

// At the end of the input: the line of its last byte, which is not on the
// line that a last LF begins.
std::uint64_t LineOfLastByte() {
  return InputLineNumber() - (LastByteRead(InputFile) == '\n' ? 1 : 0);
}

// Scans the bytes that the input buffer holds up to the end of the word;
// takes a byte through the checked read only where the buffer is used up
// or the data ends, so that the input is read exactly as byte by byte.
// False at the end of the data.
bool ScanWord(WordScan& word) {
  for (;;) {
    std::span<const char> held = BufferedBytes(InputFile);
    std::size_t taken = 0;
    Step step = Step::Next;
    while (taken < held.size() && (step = word.Take(held[taken])) == Step::Next) {
      ++taken;
    }
    if (step == Step::WordEnded) {
      TakeBuffered(InputFile, taken + 1);
      return true;
    }
    TakeBuffered(InputFile, taken);
    FetchedChar fetched = ReadInputChar();
    if (fetched.atEnd) {
      return false;
    }
    if (word.Take(fetched.byte) == Step::WordEnded) {
      return true;
    }
  }
}

// The keys of the codes of one to five signs are below 64; longer tokens
// are no code.
constexpr std::size_t KeyCount = 64;

constexpr std::array<char, KeyCount> DecodedByKey = [] {
  std::array<char, KeyCount> decoded{};
  decoded.fill('?');
  for (std::size_t k = 0; k < MorseTable.size(); ++k) {
    MorseKey key = EmptyTokenKey;
    for (char symbol : MorseTable[k].View()) {
      key = key * 2 + (symbol == '-' ? 1 : 0);
    }
    decoded[key] =
        k < LetterCount ? static_cast<char>('a' + k) : static_cast<char>('0' + (k - LetterCount));
  }
  return decoded;
}();

char DecodeToken(MorseKey key) {
  if (key < KeyCount) [[likely]] {
    return DecodedByKey[key];
  }
  if (key == SentenceMarkKey) {
    CapitalNext = true;
    return '.';
  }
  return '?';
}

} // namespace

bool ReadMorseWord(WordKeyList& keys) {
  WordScan word(keys);
  bool wordEnded = ScanWord(word);
  if (!wordEnded && word.TokenOpen()) {
    // A letter is only complete with its "/": guessing would hide a
    // damaged file.
    StopOnOverlongWord(OverlongWord::EndsInsideLetter, LineOfLastByte());
  }
  // Input that ends right after a token's "/" ends the word with it.
  WordLength = word.Counted();
  if (wordEnded && WordLength == 0) {
    keys[0] = SentenceMarkKey;
    WordLength = 1;
  }
  return WordLength > 0;
}

// Only a letter at the first place of a word takes a pending capital.
void MorseWordToText(const WordKeyList& keys, WordTextBuffer& text) {
  char first = DecodeToken(keys[0]);
  if (CapitalNext && first >= 'a' && first <= 'z') {
    CapitalNext = false;
    first = static_cast<char>(first - 'a' + 'A');
  }
  text[0] = first;
  for (std::size_t position = 1; position < static_cast<std::size_t>(WordLength); ++position) {
    text[position] = DecodeToken(keys[position]);
  }
}
