#include "conversion/decoder.h"

#include "conversion/alphabet.h"
#include "conversion/morse_block.h"
#include "conversion/overlong_word.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace {

// The 49th counted token of a word stops the run.
constexpr int CountedTokenLimit = 49;
// A token may hold nine signs; the tenth stops the run.
constexpr unsigned SignLimit = 10;
constexpr char SentenceMark = '@';

enum class Step { Next, WordEnded, EndOfData };

// One word as it is read, token by token. A token's key takes its signs as
// bits from the low end (dot 0, dash 1), and a 1 above them when it ends; a
// sign that is no dot or dash marks the token as no code, or as a sentence
// mark if it is a lone "@". Blanks, tabs and line breaks are layout
// wherever they stand: no part of a token, and counted toward no limit.
class WordScan {
public:
  explicit WordScan(WordKeyList& keys) : keys_(keys) {}

  // Takes one byte that is not the end of the data.
  Step Take(InputText& input, char byte) {
    auto offset = static_cast<unsigned>(static_cast<unsigned char>(byte)) - '-';
    if (offset < 2) [[likely]] {
      AddSigns(input, offset ^ 1U, 1);
      return Step::Next;
    }
    if (offset == 2) {
      return EndToken(input);
    }
    return TakeOther(input, byte);
  }

  // Takes the bytes of a block up to the end of the word; gives the count
  // of bytes taken.
  std::size_t TakeBlock(InputText& input, BlockSigns block, Step& step) {
    unsigned start = 0;
    for (unsigned slashes = block.slashes; slashes != 0; slashes &= slashes - 1) {
      auto slash = static_cast<unsigned>(std::countr_zero(slashes));
      AddSigns(input, block.dashes >> start, slash - start);
      start = slash + 1;
      if ((step = EndToken(input)) == Step::WordEnded) {
        return start;
      }
    }
    AddSigns(input, block.dashes >> start, BlockSize - start);
    step = Step::Next;
    return BlockSize;
  }

  bool TokenOpen() const { return signs_ != 0; }
  // Whether the open token has a blank or a line break between its signs:
  // its first layout came after a sign, and more signs came after it.
  bool TokenSpaced(const InputText& input) const {
    return input.SpacedToken == counted_ + 1 && signs_ > input.SignsBeforeLayout;
  }
  int Counted() const { return counted_; }

private:
  static constexpr unsigned NoOther = 0;
  static constexpr unsigned LoneMark = 1;
  static constexpr unsigned OtherSign = 2;

  // The lowest `count` bits of `dashes` are the next signs.
  void AddSigns(const InputText& input, unsigned dashes, unsigned count) {
    key_ |= (dashes & ((1U << count) - 1U)) << signs_;
    signs_ += count;
    if (signs_ >= SignLimit) [[unlikely]] {
      StopOnOverlongWord(
          input, TokenSpaced(input) ? OverlongWord::SpacedMorseLetter : OverlongWord::MorseLetter,
          InputLineNumber(input));
    }
  }

  Step TakeOther(InputText& input, char byte) {
    if (byte == EndOfDataByte) {
      return Step::EndOfData;
    }
    if (input.SignVariants && TakeVariant(input, static_cast<unsigned char>(byte))) {
      return Step::Next;
    }
    if (byte == '\n') {
      CountInputLineBreak(input);
      NoteLayout(input);
    } else if (byte != ' ' && byte != '\t' && byte != '\r') {
      other_ |= signs_ == 0 && byte == SentenceMark ? LoneMark : OtherSign;
      AddSigns(input, 0, 1);
    } else {
      NoteLayout(input);
    }
    return Step::Next;
  }

  // The dots and dashes that copied text brings: "_", and the UTF-8 of
  // U+00B7, U+2022 and U+2219 for a dot, U+2212, U+2013 and U+2014 for a
  // dash. A sequence that is none of them, or that another byte breaks, is
  // one sign of no code. Its first byte is its sign at once: a "." or "-"
  // after it is no part of it and passes the check of each byte, and the
  // token's end finds it unfinished. False for a byte that is no part of
  // them.
  bool TakeVariant(InputText& input, unsigned char byte) {
    if (variantNeeded_ == 0) {
      if (byte == '_') {
        AddSigns(input, 1, 1);
        return true;
      }
      if (byte != 0xC2 && byte != 0xE2) {
        return false;
      }
      AddSigns(input, 0, 1);
      variant_ = byte;
      variantNeeded_ = byte == 0xC2 ? 1 : 2;
      variantSigns_ = signs_;
      return true;
    }
    if ((byte & 0xC0U) != 0x80U) {
      variantNeeded_ = 0;
      other_ |= OtherSign;
      return false;
    }
    variant_ = (variant_ << 8U) | byte;
    if (--variantNeeded_ != 0) {
      return true;
    }
    switch (signs_ == variantSigns_ ? variant_ : 0) {
    case 0xC2B7:
    case 0xE280A2:
    case 0xE28899:
      break;
    case 0xE28892:
    case 0xE28093:
    case 0xE28094:
      key_ |= MorseKey{1} << (signs_ - 1);
      break;
    default:
      other_ |= OtherSign;
      break;
    }
    return true;
  }

  void NoteLayout(InputText& input) const {
    if (signs_ != 0 && input.SpacedToken != counted_ + 1) {
      input.SpacedToken = counted_ + 1;
      input.SignsBeforeLayout = signs_;
    }
  }

  MorseKey TokenKey() const {
    if (other_ == NoOther) [[likely]] {
      return key_ | (MorseKey{1} << signs_);
    }
    return other_ == LoneMark && signs_ == 1 ? SentenceMarkKey : NoCodeKey;
  }

  // The empty token, the word's second "/", ends the word; it is stored
  // but not counted.
  Step EndToken(const InputText& input) {
    if (variantNeeded_ != 0) [[unlikely]] {
      variantNeeded_ = 0;
      other_ |= OtherSign;
    }
    keys_[static_cast<std::size_t>(counted_)] = TokenKey();
    if (signs_ == 0) {
      return Step::WordEnded;
    }
    if (++counted_ == CountedTokenLimit) {
      StopOnOverlongWord(input, OverlongWord::MorseWord, InputLineNumber(input));
    }
    key_ = 0;
    signs_ = 0;
    other_ = NoOther;
    return Step::Next;
  }

  WordKeyList& keys_;
  int counted_ = 0;
  MorseKey key_ = 0;
  unsigned signs_ = 0;
  unsigned other_ = NoOther;
  // The bytes of a sign's UTF-8 taken so far, how many are to come, and
  // the token's signs with its first.
  std::uint32_t variant_ = 0;
  unsigned variantNeeded_ = 0;
  unsigned variantSigns_ = 0;
};

// At the end of the input: the line of its last byte, which is not on the
// line that a last LF begins.
std::uint64_t LineOfLastByte(const InputText& input) {
  return InputLineNumber(input) - (LastByteRead(input.InputFile) == '\n' ? 1 : 0);
}

// Scans the held bytes up to the end of the word or of the data, a block at
// a time where eight bytes are only signs and byte by byte elsewhere; gives
// the count of bytes taken.
std::size_t ScanHeldBytes(InputText& input, std::span<const char> held, WordScan& word,
                          Step& step) {
  std::size_t taken = 0;
  step = Step::Next;
  while (step == Step::Next && taken < held.size()) {
    std::optional<BlockSigns> block;
    if (ScansBlocks && held.size() - taken >= BlockSize) {
      block = SignsOfBlock(held.data() + taken);
    }
    if (block) {
      taken += word.TakeBlock(input, *block, step);
      continue;
    }
    // A block with layout or other signs goes byte by byte.
    std::size_t end = std::min(held.size(), taken + BlockSize);
    while (taken < end && (step = word.Take(input, held[taken])) == Step::Next) {
      ++taken;
    }
    if (step == Step::WordEnded) {
      ++taken;
    }
  }
  return taken;
}

// Takes a byte through the checked read only where the buffer is used up
// or the data ends, so that the input is read exactly as byte by byte.
// False at the end of the data.
bool ScanWord(InputText& input, WordScan& word) {
  for (;;) {
    Step step = Step::Next;
    TakeBuffered(input.InputFile, ScanHeldBytes(input, BufferedBytes(input.InputFile), word, step));
    if (step == Step::WordEnded) {
      return true;
    }
    FetchedChar fetched = ReadInputChar(input);
    if (fetched.atEnd) {
      return false;
    }
    if (word.Take(input, fetched.byte) == Step::WordEnded) {
      return true;
    }
  }
}

// The keys of the codes of one to five signs are below 64; longer tokens
// are no code.
constexpr std::size_t KeyCount = 64;

constexpr char DecodedOf(MorseKey key) {
  for (std::size_t k = 0; k < MorseTable.size(); ++k) {
    std::string_view code = MorseTable[k].View();
    MorseKey codeKey = MorseKey{1} << code.size();
    for (std::size_t i = 0; i < code.size(); ++i) {
      codeKey |= MorseKey{code[i] == '-' ? 1U : 0U} << i;
    }
    if (codeKey == key) {
      return k < LetterCount ? static_cast<char>('a' + k)
                             : static_cast<char>('0' + (k - LetterCount));
    }
  }
  return '?';
}

// Each entry made in its place, as the note templates are.
constexpr std::array<char, KeyCount> DecodedByKey =
    []<std::size_t... Keys>(std::index_sequence<Keys...>) {
  return std::array<char, KeyCount>{DecodedOf(Keys)...};
}
(std::make_index_sequence<KeyCount>{});

char DecodeToken(MorseKey key, bool& capitalNext) {
  if (key < KeyCount) [[likely]] {
    return DecodedByKey[key];
  }
  if (key == SentenceMarkKey) {
    capitalNext = true;
    return '.';
  }
  return '?';
}

// The keys of every code of nine signs or fewer.
constexpr std::size_t LongKeyCount = std::size_t{1} << (LongestSignCode + 1);

constexpr MorseKey KeyOfCode(std::string_view code) {
  MorseKey key = MorseKey{1} << code.size();
  for (std::size_t i = 0; i < code.size(); ++i) {
    key |= MorseKey{code[i] == '-' ? 1U : 0U} << i;
  }
  return key;
}

// What each key decodes to in an alphabet beside the basic one: its letters
// and digits, then its signs in their order, the first of two that share a
// code winning; nothing for a key of no code.
template <AlphabetName Alphabet>
constexpr std::array<std::string_view, LongKeyCount> DecodedTexts() {
  constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::array<std::string_view, LongKeyCount> texts{};
  for (std::size_t k = 0; k < MorseTable.size(); ++k) {
    texts[KeyOfCode(MorseTable[k].View())] = Letters.substr(k, 1);
  }
  for (const MorseSign& sign : ItuSigns) {
    std::string_view& text = texts[KeyOfCode(sign.code)];
    if (text.empty()) {
      text = sign.text;
    }
  }
  if (Alphabet == AlphabetName::Czech) {
    texts[KeyOfCode(CzechCh.code)] = "ch";
  }
  return texts;
}

constexpr auto ItuTexts = DecodedTexts<AlphabetName::Itu>();
constexpr auto CzechTexts = DecodedTexts<AlphabetName::Czech>();
constexpr MorseKey FullStopKey = KeyOfCode(ItuSigns[0].code);
static_assert(ItuSigns[0].text == ".");

std::string_view DecodedText(const std::array<std::string_view, LongKeyCount>& texts,
                             MorseKey key) {
  if (key < LongKeyCount && !texts[key].empty()) {
    return texts[key];
  }
  return key == SentenceMarkKey ? "." : "?";
}

} // namespace

bool ReadMorseWord(InputText& input, WordState& state) {
  input.SpacedToken = 0;
  WordScan word(state.WordKeys);
  bool wordEnded = ScanWord(input, word);
  if (!wordEnded && word.TokenOpen()) {
    // A letter is only complete with its "/": guessing would hide a
    // damaged file.
    StopOnOverlongWord(input,
                       word.TokenSpaced(input) ? OverlongWord::EndsInsideSpacedLetter
                                               : OverlongWord::EndsInsideLetter,
                       LineOfLastByte(input));
  }
  // Input that ends right after a token's "/" ends the word with it.
  state.WordLength = word.Counted();
  if (wordEnded && state.WordLength == 0) {
    state.WordKeys[0] = SentenceMarkKey;
    state.WordLength = 1;
  }
  return state.WordLength > 0;
}

// Only a letter at the first place of a word takes a pending capital.
void MorseWordToText(WordState& word) {
  char first = DecodeToken(word.WordKeys[0], word.CapitalNext);
  if (word.CapitalNext && first >= 'a' && first <= 'z') {
    word.CapitalNext = false;
    first = static_cast<char>(first - 'a' + 'A');
  }
  word.WordText[0] = first;
  const auto length = static_cast<std::size_t>(word.WordLength);
  for (std::size_t position = 1; position < length; ++position) {
    word.WordText[position] = DecodeToken(word.WordKeys[position], word.CapitalNext);
  }
  word.WordTextLength = word.WordLength;
}

namespace {

// Where a pending capital goes in a word: to a letter, or CH, that only
// opening quotes and brackets stand before; a prosign at the first place,
// written in capitals, takes it too. Anything else leaves it to the next
// word.
void TakePendingCapital(WordState& word, std::size_t start, bool& leading) {
  const char first = word.WordText[start];
  if (first >= 'a' && first <= 'z') {
    word.WordText[start] = static_cast<char>(first - 'a' + 'A');
    word.CapitalNext = false;
  } else if (first == '<') {
    word.CapitalNext = false;
  }
  leading = first == '"' || first == '\'' || first == '(';
}

} // namespace

// The ITU full stop at a word's end ends a sentence, as the sentence mark
// does; inside a word it is a decimal point.
void MorseWordToText(WordState& word, AlphabetName alphabet) {
  if (alphabet == AlphabetName::Basic) {
    MorseWordToText(word);
    return;
  }
  const auto& texts = alphabet == AlphabetName::Czech ? CzechTexts : ItuTexts;
  const auto length = static_cast<std::size_t>(word.WordLength);
  std::size_t at = 0;
  bool leading = true;
  for (std::size_t position = 0; position < length; ++position) {
    const MorseKey key = word.WordKeys[position];
    const std::string_view text = DecodedText(texts, key);
    const std::size_t start = at;
    text.copy(word.WordText.data() + at, text.size());
    at += text.size();
    if (key == SentenceMarkKey) {
      word.CapitalNext = true;
    } else if (leading && word.CapitalNext) {
      TakePendingCapital(word, start, leading);
    }
  }
  if (word.WordKeys[length - 1] == FullStopKey) {
    word.CapitalNext = true;
  }
  word.WordTextLength = static_cast<std::int32_t>(at);
}
