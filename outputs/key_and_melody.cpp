#include "outputs/key_and_melody.h"

#include "melody/note_letter.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <variant>

namespace {

static_assert(DotNotes == EighthNoteLetters && DashNotes == HalfNoteLetters,
              "the encoder writes the notes in the letters that the melody reads");

// Every melody writer of the table, and the one engraving that all the
// pictures share and the writers that keep the layout follow.
constexpr std::size_t MelodySinksOfTheTable() {
  std::size_t writers = 0;
  bool engraving = false;
  for (const OutputRow& row : FurtherOutputs) {
    const bool laidOut = std::holds_alternative<LaidOutWriterMaker>(row.maker);
    writers += std::holds_alternative<MelodyWriterMaker>(row.maker) || laidOut;
    engraving = engraving || std::holds_alternative<PictureMaker>(row.maker) || laidOut;
  }
  return writers + (engraving ? 1 : 0);
}

static_assert(MelodySinksOfTheTable() <= MelodyFrontEnd::Capacity,
              "the melody hands its notes on to every melody output of the table");

// The character that a token passed through, as its UTF-8 bytes or its
// one byte, and the marks joined to it.
class PassedThrough {
public:
  PassedThrough(const WordState& word, std::size_t k) {
    Append(word.WordChars[k]);
    if ((word.MarkedChars >> k) & 1U) {
      std::string_view marks = word.WordMarks[k].View();
      std::copy(marks.begin(), marks.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(length_));
      length_ += marks.size();
    }
  }

  std::string_view View() const { return {bytes_.data(), length_}; }

private:
  void Append(TextChar character) {
    if (IsMultiByteChar(character)) {
      const MorseToken token = Utf8BytesOf(character);
      std::string_view utf8 = token.View();
      std::copy(utf8.begin(), utf8.end(), bytes_.begin());
      length_ = utf8.size();
    } else {
      bytes_[0] = static_cast<char>(character);
      length_ = 1;
    }
  }

  std::array<char, 4 + 2 * MostJoinedMarks> bytes_{};
  std::size_t length_ = 0;
};

// The code that a token's notes show: a dot for each eighth, a dash for
// each half note.
MorseToken MorseOfNotes(std::string_view notes) {
  std::array<char, MorseToken::Capacity> signs{};
  std::size_t count = std::min(notes.size(), signs.size());
  for (std::size_t k = 0; k < count; ++k) {
    signs[k] = NoteOfLetter(notes[k])->half ? '-' : '.';
  }
  return MorseToken({signs.data(), count});
}

} // namespace

KeyAndMelody::KeyAndMelody(const RunRequest& request, RunFiles& files)
    : request_(request), files_(files) {}

// The pictures share one engraving, which sets the lines once for all; a
// writer that keeps their layout follows it, so the engraving has each
// event first.
void KeyAndMelody::Start() {
  std::vector<PictureDevice> pictures;
  bool laidOut = false;
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    if (!files_.Wants(row)) {
      continue;
    }
    const OutputMaker& maker = FurtherOutputs[row].maker;
    laidOut = laidOut || std::holds_alternative<LaidOutWriterMaker>(maker);
    if (const auto* key = std::get_if<KeyMaker>(&maker)) {
      key_ = key->make(files_.FurtherFile(row), request_);
    } else if (const auto* picture = std::get_if<PictureMaker>(&maker)) {
      devices_.push_back(picture->make(TargetOf(row), request_));
      pictures.push_back({devices_.back().get(), picture->pagedA4});
    }
  }
  if (!pictures.empty() || laidOut) {
    engraving_.emplace(pictures, request_.heading);
    melody_.Add(*engraving_);
  }
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    if (!files_.Wants(row)) {
      continue;
    }
    const OutputMaker& maker = FurtherOutputs[row].maker;
    if (const auto* writer = std::get_if<MelodyWriterMaker>(&maker)) {
      writers_.push_back(writer->make(TargetOf(row), request_));
      melody_.Add(*writers_.back());
    } else if (const auto* laidOutWriter = std::get_if<LaidOutWriterMaker>(&maker)) {
      writers_.push_back(laidOutWriter->make(TargetOf(row), request_, *engraving_));
      melody_.Add(*writers_.back());
    }
  }
}

OutputTarget& KeyAndMelody::TargetOf(std::size_t row) {
  TextChannel& file = files_.FurtherFile(row);
  targets_.push_back(std::make_unique<ChannelTarget>(file, files_.ShownNameOf(&file)));
  return *targets_.back();
}

// A token's text is its notes where it starts with a note letter: a
// letter's or digit's code, or a "-" of the text, which is a dash; a full
// stop leaves none. Any other character passed through, escaped for RTF.
void KeyAndMelody::Token(const WordState& word, std::size_t k, std::string_view text) {
  if (lineBreakPending_ && anyWord_) {
    if (key_ != nullptr) {
      key_->Put("\n");
    }
    if (!melody_.Empty()) {
      melody_.LineBreak();
    }
  }
  lineBreakPending_ = false;
  wordOpen_ = true;
  anyWord_ = true;
  const bool passedThrough = !text.empty() && !NoteOfLetter(text.front());
  if (key_ != nullptr) {
    key_->Put(passedThrough ? PassedThrough(word, k).View() : MorseOfNotes(text).View());
    key_->Put("/");
  }
  if (melody_.Empty()) {
    return;
  }
  if (passedThrough) {
    melody_.Words(PassedThrough(word, k).View());
  } else {
    for (char letter : text) {
      melody_.Note(*NoteOfLetter(letter));
    }
  }
  melody_.BarLine();
}

// Lines end in LF, CR LF or a lone CR: any run of them is one break, and
// one that nothing follows is none.
void KeyAndMelody::Layout(TextChar character) {
  EndWord();
  lineBreakPending_ = lineBreakPending_ || character != '\t';
}

void KeyAndMelody::EndWord() {
  if (!wordOpen_) {
    return;
  }
  wordOpen_ = false;
  if (key_ != nullptr) {
    key_->Put("/");
  }
  if (!melody_.Empty()) {
    melody_.BarLine();
  }
}

void KeyAndMelody::Word(const WordState& word, const WordNotes& notes) {
  std::size_t offset = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(word.WordLength); ++k) {
    const TextChar character = word.WordChars[k];
    if (IsLayout(character)) {
      Layout(character);
    } else {
      Token(word, k, {notes.bytes.data() + offset, notes.textLengths[k]});
    }
    offset += notes.textLengths[k] + 1U;
  }
  EndWord();
}

void KeyAndMelody::Finish() {
  if (key_ != nullptr) {
    key_->Finish();
  }
  if (!melody_.Empty()) {
    melody_.End();
  }
}
