#include "inputs/morse_input.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"
#include "inputs/input_table.h"

#include <algorithm>
#include <string>

namespace {

// The failure that names the notations shown, and the option that chooses.
Failure NotationsShown(const Recognition& recognition) {
  Failure failure{recognition.shown.size() == 2 ? Fault::TwoNotations : Fault::ThreeNotations};
  failure.place.kind = recognition.shown.front().row->place;
  for (const auto& shown : recognition.shown) {
    failure.place.number = std::max(failure.place.number, shown.line);
    failure.AddValue(shown.row->name);
  }
  return failure;
}

} // namespace

namespace {

const InputRow* MelodyRowShown(std::string_view beginning) {
  for (const InputRow& row : MorseInputs) {
    if (!row.notation && row.shows(beginning)) {
      return &row;
    }
  }
  return nullptr;
}

} // namespace

// A melody file by its first bytes; else the Morse text up to a byte 26,
// which ends it: the one notation that it shows, the slash one where it
// shows none and holds no sign, the spaced one for a lone letter.
Recognition Recognise(std::string_view beginning) {
  Recognition recognition;
  if ((recognition.row = MelodyRowShown(beginning)) != nullptr) {
    return recognition;
  }
  const std::string_view text = beginning.substr(0, beginning.find(EndOfDataByte));
  for (const InputRow& row : MorseInputs) {
    if (!row.notation) {
      continue;
    }
    if (Shows line = row.shows(text)) {
      recognition.shown.push_back({&row, *line});
    }
  }
  if (recognition.shown.size() == 1) {
    recognition.row = recognition.shown.front().row;
  } else if (recognition.shown.empty()) {
    recognition.row = &InputRowOf(HoldsSign(text) ? MorseNotation::Spaces : MorseNotation::Slashes);
  }
  return recognition;
}

std::unique_ptr<InputReader> StartReadingMorse(InputText& input,
                                               std::optional<MorseNotation> notation,
                                               std::string_view shownName) {
  TextChannel& channel = input.InputFile;
  std::string beginning;
  const bool ended = TakeRawAhead(channel, MorseLookAhead, beginning);
  CheckIo(input.io);
  const InputRow* row = MelodyRowShown(beginning);
  if (row == nullptr && notation) {
    row = &InputRowOf(*notation);
  }
  if (row == nullptr) {
    const Recognition recognition = Recognise(beginning);
    if (recognition.row == nullptr) {
      StopWithFailureLine(shownName, NotationsShown(recognition));
    }
    row = recognition.row;
  }
  std::unique_ptr<InputReader> reader =
      row->makeReader(RawInput(std::move(beginning), channel.handle, ended), shownName);
  channel.source = reader.get();
  return reader;
}
