/*
 * Compares the notes of a melody with those that its own message would have. The bars become slash
 * Morse, the decoder makes text of it, and the encoder makes notes of that text, kept as one list
 * of MIDI keys for each token. MelodyDifference then walks bars and tokens side by side and
 * returns at the first mismatch. Both conversions read from memory through a TextInput, so the
 * decoder and encoder run here on the same reading functions as on a file.
 */
#include "outputs/melody_check.h"

#include "conversion/decoder.h"
#include "conversion/encoder.h"
#include "conversion/input_file.h"
#include "conversion/word_state.h"
#include "melody/note_letter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

class TextSource final : public ByteSource {
public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}

  platform::ErrorNumber Read(char* buffer, std::uint32_t capacity,
                             std::uint32_t& delivered) override {
    // At most what is left of the text is given; once it is used up, a Read succeeds with 0 bytes
    // delivered.
    delivered = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, text_.size() - given_));
    std::memcpy(buffer, text_.data() + given_, delivered);
    given_ += delivered;
    return 0;
  }

private:
  std::string text_;
  std::size_t given_ = 0;
};

// A channel that reads `text` as the converters read a file.
struct TextInput {
  // Members are made in the order of their declaration, so io exists before the channel that takes
  // it, and the channel before the input.
  TextInput(std::string text, FailureReporter& reporter)
      : source(std::move(text)), channel(io), input(channel, reporter) {
    channel.state = ChannelState::Reading;
    channel.source = &source;
  }
  // The channel holds a pointer to this object's own source, which a copy would leave pointing
  // into the old object.
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  IoStatus io;
  TextSource source;
  TextChannel channel;
  InputText input;
};

// The words that the decoder makes of the bars, a blank after each.
std::string DecodedText(const std::vector<ReadBar>& bars, AlphabetName alphabet,
                        FailureReporter& reporter) {
  TextInput morse(SlashMorseOf(bars), reporter);
  auto word = std::make_unique<WordState>();
  word->CapitalNext = true;
  std::string text;
  while (!InputAtEnd(morse.input) && ReadMorseWord(morse.input, *word)) {
    MorseWordToText(*word, alphabet);
    text.append(word->WordText.data(), static_cast<std::size_t>(word->WordTextLength));
    // The blank keeps this word apart from the next when TokensOfText reads the text again.
    text.push_back(' ');
  }
  return text;
}

// The keys of each token that the text gives, a character that passes
// through with none; a full stop, which leaves no token of its own in the
// bars, is left out.
std::vector<std::vector<int>> TokensOfText(std::string text, AlphabetName alphabet,
                                           FailureReporter& reporter) {
  TextInput input(std::move(text), reporter);
  auto word = std::make_unique<WordState>();
  auto notes = std::make_unique<WordNotes>();
  std::uint32_t randomState = 0;
  std::vector<std::vector<int>> tokens;
  while (ReadTextWord(input.input, *word, alphabet)) {
    TextWordToNotes(*word, randomState, *notes, alphabet);
    std::size_t offset = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(word->WordLength); ++k) {
      const std::string_view token(notes->bytes.data() + offset, notes->textLengths[k]);
      // One more than the length steps over the "/" after the token. It is done before the empty
      // token is skipped, as that one has its "/" too: lengths 2, 0 and 3 start at 0, 3 and 4.
      offset += token.size() + 1;
      if (token.empty()) {
        continue;
      }
      std::vector<int> keys;
      for (char letter : token) {
        if (const std::optional<MelodyNote> note = NoteOfLetter(letter)) {
          keys.push_back(MidiKeyOfDegree[static_cast<std::size_t>(note->degree)]);
        } else {
          // Text that does not start with a note letter gives an empty list, which is still
          // pushed: it holds the place of the bar that carries the character as words.
          break;
        }
      }
      tokens.push_back(std::move(keys));
    }
  }
  return tokens;
}

struct NotePlace {
  const std::vector<ReadBar>& bars;
  std::uint64_t ticksASecond;

  FailurePlace operator()(std::size_t bar, std::size_t note) const {
    // A bar index past the end, used for notes that the melody lacks, takes the start of the last
    // bar, or 0 where there are no bars.
    const std::uint64_t start = bar < bars.size() ? bars[bar].start
                                : bars.empty()    ? 0
                                                  : bars.back().start;
    FailurePlace place = PlaceOfBar(bar, start, ticksASecond);
    place.note = note + 1;
    return place;
  }
};

std::optional<Failure> NoteDifference(const NotePlace& place, std::size_t bar,
                                      const std::vector<int>& melody,
                                      const std::vector<int>& text) {
  // Running to the longer length finds a missing or extra note after an equal beginning. Keys 64,
  // 62 against a text of 64, 62, 60 differ at k = 2, told as note 3 missing.
  for (std::size_t k = 0; k < std::max(melody.size(), text.size()); ++k) {
    if (k >= melody.size()) {
      return Failure{Fault::CheckNoNote, {KeyName(text[k])}, place(bar, k)};
    }
    if (k >= text.size()) {
      return Failure{Fault::CheckExtraNote, {KeyName(melody[k])}, place(bar, k)};
    }
    if (melody[k] != text[k]) {
      return Failure{Fault::CheckOtherNote, {KeyName(melody[k]), KeyName(text[k])}, place(bar, k)};
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<Failure> MelodyDifference(const std::vector<ReadBar>& bars,
                                        std::uint64_t ticksASecond, AlphabetName alphabet,
                                        FailureReporter& reporter) {
  const NotePlace place{bars, ticksASecond};
  const std::vector<std::vector<int>> tokens =
      TokensOfText(DecodedText(bars, alphabet, reporter), alphabet, reporter);
  std::size_t token = 0;
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    // Words "@" are a sentence mark, as an empty bar is.
    if (bars[bar].signs.empty() && (bars[bar].words.empty() || bars[bar].words == "@")) {
      continue;
    }
    const std::vector<int> none;
    // Once the tokens run out, a bar is compared with no notes, so its first key counts as extra
    // and a bar without keys agrees. `none` is a const object so that `given` can refer to either
    // list without a copy.
    const std::vector<int>& given = token < tokens.size() ? tokens[token] : none;
    ++token;
    if (std::optional<Failure> difference = NoteDifference(place, bar, bars[bar].keys, given)) {
      return difference;
    }
  }
  // Tokens left over after the last bar matter only if they have notes; the first such note is the
  // one told as missing.
  for (; token < tokens.size(); ++token) {
    if (!tokens[token].empty()) {
      return Failure{Fault::CheckNoNote, {KeyName(tokens[token].front())}, place(bars.size(), 0)};
    }
  }
  return std::nullopt;
}
