/*
 * Sends the tokens of a word to the key file and to the melody, whichever is on. StartCompanions
 * must run once both outputs are set up, since it fixes what is on. Each word then passes token by
 * token through HandWordToCompanions, and FinishCompanions ends both outputs.
 */
#include "conversion/companions.h"

#include "channels/check_io.h"
#include "conversion/run_files.h"

#include <string_view>

bool CompanionsOn = false;
MelodyFanOut Melody;

namespace {

// Taken from the key's state at StartCompanions; a key opened later gets nothing until the next
// start.
bool keyOn = false;

void WriteKey(std::string_view text) {
  PutText(KeyFile, text);
  EndStatement(KeyFile);
  CheckIo();
}

// A "-" of the text passes through as a dash, which becomes a note like
// every other; a full stop's token is empty, and its bar holds nothing.
bool IsWords(const MorseToken& code) { return code.IsPassedThrough() && !(code == "-"); }

void HandTokenToMelody(const MorseToken& code, std::string_view notes) {
  if (IsWords(code)) {
    Melody.Words(code.View());
  } else {
    for (char letter : notes) {
      Melody.Note(letter);
    }
  }
  Melody.BarLine();
}

void HandTokenToCompanions(const MorseToken& code, std::string_view notes) {
  if (keyOn) {
    WriteKey(code.View());
    WriteKey("/");
  }
  if (!Melody.Empty()) {
    HandTokenToMelody(code, notes);
  }
}

void HandWordEndToCompanions() {
  if (keyOn) {
    // The last token has already written its own "/", so a word ends in "//".
    WriteKey("/");
  }
  if (!Melody.Empty()) {
    Melody.BarLine();
  }
}

} // namespace

void StartCompanions() {
  keyOn = KeyFile.state == ChannelState::Writing;
  CompanionsOn = keyOn || !Melody.Empty();
}

void HandWordToCompanions(const WordCharBuffer& chars, const WordNotes& notes) {
  TextWordToMorse(chars, WordTokens);
  std::size_t offset = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(WordLength); ++k) {
    HandTokenToCompanions(WordTokens[k], {notes.bytes.data() + offset, notes.textLengths[k]});
    // Steps over one byte after each token's notes: lengths 3 and 5 put the tokens at 0, 4 and 10.
    offset += notes.textLengths[k] + 1U;
  }
  HandWordEndToCompanions();
}

void FinishCompanions() {
  if (keyOn) {
    WriteKey("\n");
  }
  if (!Melody.Empty()) {
    Melody.End();
  }
}

void ResetCompanions() {
  CompanionsOn = false;
  keyOn = false;
  Melody.Clear();
}
