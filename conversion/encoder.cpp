#include "conversion/encoder.h"

#include "channels/utf8_sequence.h"
#include "conversion/alphabet.h"
#include "conversion/letter_folding.h"
#include "conversion/overlong_word.h"
#include "conversion/rtf_unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace {

constexpr char Blank = ' ';

// The character that a byte gives on its own, upper-cased. The bytes that
// need more than a store, the blank that ends a word, the line break that
// is counted, the byte 26 that ends the data and a byte that may lead a
// UTF-8 sequence, are marked above it, so that one look-up and one test
// serve every other byte.
constexpr TextChar BlankEntry = 0x100 | ' ';
constexpr TextChar LineBreakEntry = 0x200 | '\n';
constexpr TextChar EndOfDataEntry = 0x300 | EndOfDataByte;
constexpr TextChar LeadMark = 0x400;
constexpr TextChar FirstMarkedEntry = 0x100;

constexpr std::array<std::uint16_t, 256> CharOfFirstByte = [] {
  std::array<std::uint16_t, 256> chars{};
  for (unsigned byte = 0; byte < chars.size(); ++byte) {
    TextChar character = SingleByteChar(UpperAscii(static_cast<char>(byte)));
    if (character == ' ') {
      character = BlankEntry;
    } else if (character == '\n') {
      character = LineBreakEntry;
    } else if (character == EndOfDataByte) {
      character = EndOfDataEntry;
    } else if (FormOf(static_cast<unsigned char>(byte)).continuations > 0) {
      character |= LeadMark;
    }
    chars[byte] = static_cast<std::uint16_t>(character);
  }
  return chars;
}();

// Beside the basic alphabet, "<" may open a prosign, and in the Czech one
// "C" may be the first of CH: both need more than a store.
constexpr TextChar ProsignStartEntry = 0x500 | '<';
constexpr TextChar LetterCEntry = 0x600 | 'C';

template <AlphabetName Alphabet> constexpr std::array<std::uint16_t, 256> CharTableOf() {
  std::array<std::uint16_t, 256> chars = CharOfFirstByte;
  if (Alphabet != AlphabetName::Basic) {
    chars['<'] = ProsignStartEntry;
  }
  if (Alphabet == AlphabetName::Czech) {
    chars['C'] = LetterCEntry;
    chars['c'] = LetterCEntry;
  }
  return chars;
}

template <AlphabetName Alphabet> constexpr auto CharTable = CharTableOf<Alphabet>();

// A character with a Morse code, or the note of a dash: a combining mark
// after it is part of it and is sent as nothing. So is one after a sign of
// the alphabet that has its code.
constexpr bool IsCoded(TextChar character) {
  return (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') ||
         character == '.' || character == '-';
}

// Fills the word's characters and stops the run at the 50th.
class WordBuilder {
public:
  WordBuilder(const InputText& input, WordState& word)
      : input_(input), chars_(word.WordChars), word_(word) {}

  void Store(TextChar character) {
    chars_[static_cast<std::size_t>(stored_++)] = character;
    StopIfFull();
  }

  // Stores the characters of one byte that need nothing more, from the
  // start of `bytes` up to the first byte that needs more; gives the count
  // of bytes taken. The room left bounds the run, so a byte costs one test.
  template <const std::array<std::uint16_t, 256>& Table = CharOfFirstByte>
  std::size_t StorePlain(std::span<const char> bytes) {
    auto start = static_cast<std::size_t>(stored_);
    std::size_t count = std::min(bytes.size(), chars_.size() - start);
    std::size_t k = 0;
    for (; k < count; ++k) {
      TextChar entry = Table[static_cast<unsigned char>(bytes[k])];
      if (entry >= FirstMarkedEntry) {
        break;
      }
      chars_[start + k] = entry;
    }
    stored_ += static_cast<int>(k);
    StopIfFull();
    return k;
  }

  // A combining mark belongs to the character before it in the word: to a
  // letter or digit as nothing, to any other character as part of its
  // token. At the start of a word, after layout or past the most marks a
  // character takes, it is a character of its own.
  void StoreMark(TextChar mark, AlphabetName alphabet) {
    if (stored_ == 0) {
      Store(mark);
      return;
    }
    auto last = static_cast<std::size_t>(stored_ - 1);
    TextChar before = chars_[last];
    if (IsCoded(before) || IsCodedSign(before, alphabet)) {
      return;
    }
    JoinedMarks& marks = word_.WordMarks[last];
    const std::uint64_t bit = std::uint64_t{1} << last;
    if ((word_.MarkedChars & bit) == 0) {
      if (IsLayout(before)) {
        Store(mark);
        return;
      }
      word_.MarkedChars |= bit;
      marks.count = 0;
    } else if (marks.count == MostJoinedMarks) {
      Store(mark);
      return;
    }
    std::size_t at = std::size_t{2} * marks.count++;
    marks.bytes[at] = static_cast<char>(mark & 0xFFU);
    marks.bytes[at + 1] = static_cast<char>(mark >> 8U);
  }

  int Stored() const { return stored_; }

private:
  // A sign of an alphabet beside the basic one is sent as its notes.
  static bool IsCodedSign(TextChar character, AlphabetName alphabet) {
    return alphabet != AlphabetName::Basic &&
           (IsSignChar(character) ||
            (character < 0x80 && SignOfCharacter(static_cast<char>(character))));
  }

  void StopIfFull() const {
    if (stored_ == WordCharCapacity) {
      StopOnOverlongWord(input_, OverlongWord::TextWord, InputLineNumber(input_));
    }
  }

  const InputText& input_;
  WordCharBuffer& chars_;
  WordState& word_;
  int stored_ = 0;
};

// Leaves the input at the first byte that is no blank; false at the end.
// A look at a byte asks the platform for data exactly where taking it would.
// Inline: every alphabet's reader calls it, and the basic one keeps it in
// its loop.
inline bool SkipBlanks(InputText& input) {
  for (;;) {
    std::span<const char> held = BufferedBytes(input.InputFile);
    std::size_t blanks = 0;
    while (blanks < held.size() && held[blanks] == Blank) {
      ++blanks;
    }
    TakeBuffered(input.InputFile, blanks);
    if (blanks < held.size()) {
      return held[blanks] != EndOfDataByte;
    }
    if (InputAtEnd(input)) {
      return false;
    }
  }
}

// A letter with diacritics is sent as its base letter.
TextChar FoldTwoByteChar(TextChar character) {
  std::uint32_t codePoint = ((character & 0x1FU) << 6U) | ((character >> 8U) & 0x3FU);
  if (codePoint >= FirstLatinCodePoint && codePoint <= LastLatinCodePoint) {
    if (char letter = FoldedLatinLetters[codePoint - FirstLatinCodePoint]) {
      return SingleByteChar(letter);
    }
  }
  return character;
}

TextChar FoldThreeByteChar(TextChar character) {
  std::uint32_t codePoint = ((character & 0x0FU) << 12U) | (((character >> 8U) & 0x3FU) << 6U) |
                            ((character >> 16U) & 0x3FU);
  if (codePoint >= FirstLatinAdditionalCodePoint && codePoint <= LastLatinAdditionalCodePoint) {
    if (char letter = FoldedLatinAdditionalLetters[codePoint - FirstLatinAdditionalCodePoint]) {
      return SingleByteChar(letter);
    }
  }
  return character;
}

// The marks are the sequences CC 80 to CD AF; a lone CC or CD is a byte.
constexpr bool IsCombiningMark(TextChar character) {
  std::uint32_t lead = character & 0xFFU;
  return IsMultiByteChar(character) &&
         (lead == 0xCC || (lead == 0xCD && ((character >> 8U) & 0xFFU) <= 0xAF));
}
static_assert(IsCombiningMark(0x80CC) && IsCombiningMark(0xAFCD) && !IsCombiningMark(0xB0CD) &&
              !IsCombiningMark(0xBFCB) && !IsCombiningMark(0xCC));
static_assert(FirstCombiningMark == 0x0300 && LastCombiningMark == 0x036F);

// The bytes taken of a sequence that a later byte broke are characters of
// one byte each: all but the last are stored, the last is given back.
TextChar SplitIntoBytes(TextChar taken, int count, WordBuilder& word) {
  for (int k = 0; k + 1 < count; ++k) {
    word.Store((taken >> (8 * k)) & 0xFFU);
  }
  return (taken >> (8 * (count - 1))) & 0xFFU;
}

// Reads the rest of a character whose first byte, at or above 0x80, has been
// taken. A byte that does not continue the sequence is left in the input:
// it starts the next character.
TextChar ReadRestOfCharacter(InputText& input, unsigned char lead, WordBuilder& word) {
  SequenceForm form = FormOf(lead);
  TextChar taken = lead;
  unsigned char low = form.firstLow;
  unsigned char high = form.firstHigh;
  for (int count = 1; count <= form.continuations; ++count) {
    FetchedChar next = PeekInputChar(input);
    auto byte = static_cast<unsigned char>(next.byte);
    if (next.atEnd || byte < low || byte > high) {
      return SplitIntoBytes(taken, count, word);
    }
    ReadInputChar(input);
    taken |= TextChar{byte} << (8 * count);
    low = 0x80;
    high = 0xBF;
  }
  if (form.continuations == 1) {
    return FoldTwoByteChar(taken);
  }
  return form.continuations == 2 ? FoldThreeByteChar(taken) : taken;
}

// What a character of one ASCII byte becomes: the rows of its notes in
// NoteLetters (0 for a dot, 10 for a dash), or that it passes through.
struct NoteTemplate {
  bool passesThrough = true;
  std::uint8_t length = 0;
  // Six rows for five notes, so that a template takes eight bytes.
  std::array<std::uint8_t, LongestCode + 1> rows{};
};

constexpr std::uint8_t DashRow = 10;
constexpr std::string_view NoteLetters = "defgahklmnDEFGAHKLMN";
static_assert(NoteLetters.substr(0, DashRow) == DotNotes &&
              NoteLetters.substr(DashRow) == DashNotes);

constexpr NoteTemplate NotesOfCode(std::string_view code) {
  NoteTemplate notes{false, static_cast<std::uint8_t>(code.size()), {}};
  for (std::size_t i = 0; i < code.size(); ++i) {
    notes.rows[i] = code[i] == '-' ? DashRow : 0;
  }
  return notes;
}

constexpr NoteTemplate TemplateOf(std::size_t byte) {
  if (byte >= 'A' && byte <= 'Z') {
    return NotesOfCode(MorseTable[byte - 'A'].View());
  }
  if (byte >= '0' && byte <= '9') {
    return NotesOfCode(MorseTable[LetterCount + byte - '0'].View());
  }
  if (byte == '.') {
    return NotesOfCode("");
  }
  // A dash of the text is a dash to the note writer as well.
  if (byte == '-') {
    return NotesOfCode("-");
  }
  return {};
}

// Each entry made in its place: some compilers mistake a table that is
// first filled with one value and then changed entry by entry.
constexpr std::array<NoteTemplate, 128> NoteTemplates =
    []<std::size_t... Bytes>(std::index_sequence<Bytes...>) {
  return std::array<NoteTemplate, 128>{TemplateOf(Bytes)...};
}
(std::make_index_sequence<128>{});

template <std::size_t I> void DrawNote(const NoteTemplate& notes, std::uint32_t start, char* out) {
  out[I] = NoteLetters[notes.rows[I] + ScaledToRange(RandomStateAfter(start, I + 1), 10)];
}

// Each dot of a code becomes a lower-case note letter, each dash an
// upper-case one, drawn from the generator as it stood before the code. A
// letter's code has one to four signs, and a digit's five: four notes are
// drawn for every code, the places past its end written but not kept, so
// that the length of a code, which varies at random, is never a branch.
char* MorseToNotes(const NoteTemplate& notes, std::uint32_t start, char* out) {
  DrawNote<0>(notes, start, out);
  DrawNote<1>(notes, start, out);
  DrawNote<2>(notes, start, out);
  DrawNote<3>(notes, start, out);
  if (notes.length == LongestCode) {
    DrawNote<4>(notes, start, out);
  }
  return out + notes.length;
}

char* AppendEscape(std::string_view utf8, char* out) {
  RtfUnicodeEscape escape(utf8);
  std::memcpy(out, escape.View().data(), escape.View().size());
  return out + escape.View().size();
}

// The text's own backslashes and braces would close the document or start
// control words; a character of several bytes becomes RTF Unicode escapes,
// whose "-" is no dash. Inline, for the basic alphabet's loop, as above.
inline char* AppendPassedThrough(TextChar character, char* out) {
  if (IsMultiByteChar(character)) {
    return AppendEscape(Utf8BytesOf(character).View(), out);
  }
  auto byte = static_cast<char>(character);
  if (byte == '\\' || byte == '{' || byte == '}') {
    *out++ = '\\';
  }
  *out++ = byte;
  return out;
}

// Each mark joined to a token follows the token's text as its escape,
// inside the token: the word's notes are laid out again, from the end, so
// that each byte moves once.
void JoinMarksToTokens(const WordState& word, WordNotes& notes) {
  auto length = static_cast<std::size_t>(word.WordLength);
  std::array<std::size_t, WordTokenCapacity> starts{};
  std::size_t end = 0;
  for (std::size_t k = 0; k < length; ++k) {
    starts[k] = end;
    end += notes.textLengths[k] + 1U;
  }
  std::size_t added = 0;
  for (std::size_t k = 0; k < length; ++k) {
    if ((word.MarkedChars >> k) & 1U) {
      added += std::size_t{6} * word.WordMarks[k].count;
    }
  }
  char* bytes = notes.bytes.data();
  std::size_t to = notes.size + added;
  notes.size = to;
  bytes[--to] = '/';
  for (std::size_t k = length; k-- > 0;) {
    bytes[--to] = '/';
    std::size_t text = notes.textLengths[k];
    if ((word.MarkedChars >> k) & 1U) {
      std::string_view marks = word.WordMarks[k].View();
      std::array<char, 6 * MostJoinedMarks> escapes{};
      char* out = escapes.data();
      for (std::size_t at = 0; at < marks.size(); at += 2) {
        out = AppendEscape(marks.substr(at, 2), out);
      }
      auto escaped = static_cast<std::size_t>(out - escapes.data());
      to -= escaped;
      std::memcpy(bytes + to, escapes.data(), escaped);
      notes.textLengths[k] = static_cast<std::uint8_t>(text + escaped);
    }
    to -= text;
    std::memmove(bytes + to, bytes + starts[k], text);
  }
}

} // namespace

namespace {

// After a "<": its letters and its ">" are one character where they name a
// prosign; otherwise each is a character of its own, and what follows them
// is read as usual.
void ReadProsign(InputText& input, WordBuilder& word) {
  std::array<char, LongestProsignName> name{};
  std::size_t letters = 0;
  for (;;) {
    const FetchedChar next = PeekInputChar(input);
    const char letter = UpperAscii(next.byte);
    if (!next.atEnd && letter == '>' && letters > 0) {
      if (std::optional<std::size_t> sign = ProsignNamed({name.data(), letters})) {
        ReadInputChar(input);
        word.Store(SignChar(*sign));
        return;
      }
    }
    if (next.atEnd || letter < 'A' || letter > 'Z' || letters == name.size()) {
      break;
    }
    ReadInputChar(input);
    name[letters++] = letter;
  }
  word.Store(SingleByteChar('<'));
  for (std::size_t k = 0; k < letters; ++k) {
    word.Store(SingleByteChar(name[k]));
  }
}

// After a "C": with an "H", one character, CH.
TextChar ReadLetterC(InputText& input) {
  const FetchedChar next = PeekInputChar(input);
  if (!next.atEnd && UpperAscii(next.byte) == 'H') {
    ReadInputChar(input);
    return SignChar(CzechChIndex);
  }
  return SingleByteChar('C');
}

// Made whole where it is called, so that the basic alphabet's reader, the
// hottest loop of a run, is one function as it was before the others came.
template <AlphabetName Alphabet>
[[gnu::always_inline]] inline bool ReadTextWordIn(InputText& input, WordState& state) {
  constexpr const auto& Table = CharTable<Alphabet>;
  if (!SkipBlanks(input)) {
    return false;
  }
  state.MarkedChars = 0;
  WordBuilder word(input, state);
  for (;;) {
    std::span<const char> held = BufferedBytes(input.InputFile);
    std::size_t taken = word.template StorePlain<Table>(held);
    TakeBuffered(input.InputFile, taken);
    if (taken == held.size()) {
      if (InputAtEnd(input)) {
        state.WordLength = word.Stored();
        return true;
      }
      continue;
    }
    TextChar entry = Table[static_cast<unsigned char>(held[taken])];
    if (entry == EndOfDataEntry) {
      state.WordLength = word.Stored();
      return true;
    }
    TakeBuffered(input.InputFile, 1);
    if (entry == BlankEntry) {
      // The blank that ends a word is stored behind it but not counted.
      word.Store(SingleByteChar(Blank));
      state.WordLength = word.Stored() - 1;
      return true;
    }
    if (entry == LineBreakEntry) {
      word.Store(SingleByteChar('\n'));
      CountInputLineBreak(input);
    } else if (Alphabet != AlphabetName::Basic && entry == ProsignStartEntry) {
      ReadProsign(input, word);
    } else if (Alphabet == AlphabetName::Czech && entry == LetterCEntry) {
      word.Store(ReadLetterC(input));
    } else {
      TextChar character = ReadRestOfCharacter(input, static_cast<unsigned char>(entry), word);
      if (IsCombiningMark(character)) [[unlikely]] {
        word.StoreMark(character, Alphabet);
      } else {
        word.Store(character);
      }
    }
  }
}

// What a character of an alphabet beside the basic one becomes: the rows of
// its notes, up to the longest sign's, or that it passes through.
struct SignTemplate {
  bool passesThrough = true;
  std::uint8_t length = 0;
  std::array<std::uint8_t, LongestSignCode> rows{};
};

constexpr SignTemplate SignNotesOfCode(std::string_view code) {
  SignTemplate notes{false, static_cast<std::uint8_t>(code.size()), {}};
  for (std::size_t i = 0; i < code.size(); ++i) {
    notes.rows[i] = code[i] == '-' ? DashRow : 0;
  }
  return notes;
}

// The letters and digits as the basic alphabet has them, and every sign of
// one ASCII character, the hyphen and the full stop among them.
constexpr SignTemplate SignTemplateOfByte(std::size_t byte) {
  if (byte >= 'A' && byte <= 'Z') {
    return SignNotesOfCode(MorseTable[byte - 'A'].View());
  }
  if (byte >= '0' && byte <= '9') {
    return SignNotesOfCode(MorseTable[LetterCount + byte - '0'].View());
  }
  if (std::optional<std::size_t> sign = SignOfCharacter(static_cast<char>(byte))) {
    return SignNotesOfCode(ItuSigns[*sign].code);
  }
  return SignTemplate{true, 0, {}};
}

// Each entry made in its place, as the note templates are.
constexpr std::array<SignTemplate, 128> SignAsciiTemplates =
    []<std::size_t... Bytes>(std::index_sequence<Bytes...>) {
  return std::array<SignTemplate, 128>{SignTemplateOfByte(Bytes)...};
}
(std::make_index_sequence<128>{});

constexpr std::array<SignTemplate, ItuSigns.size() + 1> SignCharTemplates =
    []<std::size_t... Signs>(std::index_sequence<Signs...>) {
  return std::array<SignTemplate, ItuSigns.size() + 1>{SignNotesOfCode(SignAt(Signs).code)...};
}
(std::make_index_sequence<ItuSigns.size() + 1>{});

// One note a sign, each from the next draw of the generator, as the basic
// alphabet draws them.
char* SignToNotes(const SignTemplate& notes, std::uint32_t& state, char* out) {
  for (std::size_t i = 0; i < notes.length; ++i) {
    state = RandomStateAfter(state, 1);
    *out++ = NoteLetters[notes.rows[i] + ScaledToRange(state, 10)];
  }
  return out;
}

void TextWordToNotesIn(const WordState& word, std::uint32_t& randomState, WordNotes& notes) {
  char* out = notes.bytes.data();
  std::uint32_t state = randomState;
  for (std::size_t k = 0; k < static_cast<std::size_t>(word.WordLength); ++k) {
    const TextChar character = word.WordChars[k];
    char* text = out;
    const SignTemplate* code = nullptr;
    if (character < SignAsciiTemplates.size() && !SignAsciiTemplates[character].passesThrough) {
      code = &SignAsciiTemplates[character];
    } else if (IsSignChar(character)) {
      code = &SignCharTemplates[character - FirstSignChar];
    }
    out = code != nullptr ? SignToNotes(*code, state, out) : AppendPassedThrough(character, out);
    notes.textLengths[k] = static_cast<std::uint8_t>(out - text);
    *out++ = '/';
  }
  *out++ = '/';
  notes.size = static_cast<std::size_t>(out - notes.bytes.data());
  randomState = state;
  if (word.MarkedChars != 0) [[unlikely]] {
    JoinMarksToTokens(word, notes);
  }
}

} // namespace

bool ReadTextWord(InputText& input, WordState& state) {
  return ReadTextWordIn<AlphabetName::Basic>(input, state);
}

bool ReadTextWord(InputText& input, WordState& state, AlphabetName alphabet) {
  switch (alphabet) {
  case AlphabetName::Basic:
    return ReadTextWordIn<AlphabetName::Basic>(input, state);
  case AlphabetName::Itu:
    return ReadTextWordIn<AlphabetName::Itu>(input, state);
  case AlphabetName::Czech:
    return ReadTextWordIn<AlphabetName::Czech>(input, state);
  }
  return false;
}

void TextWordToNotes(const WordState& word, std::uint32_t& randomState, WordNotes& notes,
                     AlphabetName alphabet) {
  if (alphabet == AlphabetName::Basic) {
    TextWordToNotes(word, randomState, notes);
  } else {
    TextWordToNotesIn(word, randomState, notes);
  }
}

void TextWordToNotes(const WordState& word, std::uint32_t& randomState, WordNotes& notes) {
  char* out = notes.bytes.data();
  // The state stays in a register for the word: the stores of the notes
  // could change it as far as the compiler knows.
  std::uint32_t state = randomState;
  const WordCharBuffer& chars = word.WordChars;
  for (std::size_t k = 0; k < static_cast<std::size_t>(word.WordLength); ++k) {
    TextChar character = chars[k];
    char* text = out;
    if (character < NoteTemplates.size() && !NoteTemplates[character].passesThrough) [[likely]] {
      const NoteTemplate& code = NoteTemplates[character];
      out = MorseToNotes(code, state, out);
      state = RandomStateAfter(state, code.length);
    } else {
      out = AppendPassedThrough(character, out);
    }
    notes.textLengths[k] = static_cast<std::uint8_t>(out - text);
    *out++ = '/';
  }
  *out++ = '/';
  notes.size = static_cast<std::size_t>(out - notes.bytes.data());
  randomState = state;
  if (word.MarkedChars != 0) [[unlikely]] {
    JoinMarksToTokens(word, notes);
  }
}
