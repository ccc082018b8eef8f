#include "conversion/companions.h"

#include "channels/check_io.h"
#include "conversion/run_files.h"

#include <algorithm>
#include <string_view>

bool CompanionsOn = false;
MelodyFanOut Melody;

namespace {

bool keyOn = false;

void WriteKey(std::string_view text) {
  PutText(KeyFile, text);
  EndStatement(KeyFile);
  CheckIo();
}

// A token of dots and dashes is a code and its notes; an empty one is a
// full stop's; any other is a character that passed through.
bool IsCode(std::string_view code) {
  return !code.empty() && std::all_of(code.begin(), code.end(),
                                      [](char symbol) { return symbol == '.' || symbol == '-'; });
}

void HandTokenToMelody(const MorseToken& code, const MorseToken& notes) {
  if (IsCode(code.View())) {
    for (char letter : notes.View()) {
      Melody.Note(letter);
    }
  } else if (!code.Empty()) {
    Melody.Words(code.View());
  }
  Melody.BarLine();
}

} // namespace

void StartCompanions() {
  keyOn = KeyFile.state == ChannelState::Writing;
  CompanionsOn = keyOn || !Melody.Empty();
}

void HandTokenToCompanions(const MorseToken& code, const MorseToken& notes) {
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
    WriteKey("/");
  }
  if (!Melody.Empty()) {
    Melody.BarLine();
  }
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
