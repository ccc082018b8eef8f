#include "outputs/key_and_melody.h"

#include "channels/check_io.h"

#include <string_view>

namespace {

// A "-" of the text passes through as a dash, which becomes a note like
// every other; a full stop's token is empty, and its bar holds nothing.
bool IsWords(const MorseToken& code) { return code.IsPassedThrough() && !(code == "-"); }

} // namespace

KeyAndMelody::KeyAndMelody(const RunRequest& request, RunFiles& files)
    : request_(request), files_(files) {}

void KeyAndMelody::Start() {
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    if (!files_.Wants(row)) {
      continue;
    }
    TextChannel& file = files_.FurtherFile(row);
    if (FurtherOutputs[row].makeWriter == nullptr) {
      key_ = &file;
      continue;
    }
    targets_.push_back(std::make_unique<ChannelTarget>(file, files_.ShownNameOf(&file)));
    writers_.push_back(FurtherOutputs[row].makeWriter(*targets_.back(), request_));
    melody_.Add(*writers_.back());
  }
}

void KeyAndMelody::WriteKey(std::string_view text) {
  PutText(*key_, text);
  EndStatement(*key_);
  CheckIo(*key_);
}

void KeyAndMelody::Token(const MorseToken& code, std::string_view notes) {
  if (key_ != nullptr) {
    WriteKey(code.View());
    WriteKey("/");
  }
  if (melody_.Empty()) {
    return;
  }
  if (IsWords(code)) {
    melody_.Words(code.View());
  } else {
    for (char letter : notes) {
      melody_.Note(letter);
    }
  }
  melody_.BarLine();
}

void KeyAndMelody::Word(const WordState& word, const WordNotes& notes) {
  TextWordToMorse(word, tokens_);
  std::size_t offset = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(word.WordLength); ++k) {
    Token(tokens_[k], {notes.bytes.data() + offset, notes.textLengths[k]});
    offset += notes.textLengths[k] + 1U;
  }
  if (key_ != nullptr) {
    WriteKey("/");
  }
  if (!melody_.Empty()) {
    melody_.BarLine();
  }
}

void KeyAndMelody::Finish() {
  if (key_ != nullptr) {
    WriteKey("\n");
  }
  if (!melody_.Empty()) {
    melody_.End();
  }
}
