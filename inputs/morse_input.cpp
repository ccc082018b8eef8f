#include "inputs/morse_input.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"
#include "inputs/input_table.h"

#include <algorithm>
#include <string>

namespace {

// The line that names the notations shown, and the option that chooses.
std::string NotationsShownLine(const Recognition& recognition) {
  std::uint64_t line = 0;
  std::string names;
  std::string options;
  const auto& shown = recognition.shown;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    line = std::max(line, shown[k].line);
    const bool last = k + 1 == shown.size();
    names.append(k == 0 ? "" : last ? " and in " : ", in ").append(shown[k].row->name);
    options.append(k == 0 ? ""
                   : last ? " or "
                          : ", ")
        .append("--notation=")
        .append(shown[k].row->name);
  }
  return std::string(shown.front().row->place) + " " + std::to_string(line) +
         ": the Morse is written in " + names + ": give " + options;
}

} // namespace

// The first row where no notation shows and the beginning holds no sign,
// the spaced one for a lone letter.
Recognition Recognise(std::string_view beginning) {
  Recognition recognition;
  for (const InputRow& row : MorseInputs) {
    if (Shows line = row.shows(beginning)) {
      recognition.shown.push_back({&row, *line});
    }
  }
  if (recognition.shown.size() == 1) {
    recognition.notation = recognition.shown.front().row->notation;
  } else if (recognition.shown.empty()) {
    recognition.notation =
        HoldsSign(beginning) ? MorseNotation::Spaces : MorseInputs.front().notation;
  }
  return recognition;
}

std::unique_ptr<ByteSource> StartReadingMorse(InputText& input,
                                              std::optional<MorseNotation> notation,
                                              std::string_view shownName) {
  TextChannel& channel = input.InputFile;
  std::string beginning;
  bool ended = false;
  while (beginning.size() < MorseLookAhead) {
    const FetchedChar fetched = FetchChar(channel);
    CheckIo(input.io);
    if (fetched.atEnd) {
      ended = true;
      break;
    }
    beginning.push_back(fetched.byte);
  }
  if (!notation) {
    const Recognition recognition = Recognise(beginning);
    if (!recognition.notation) {
      StopWithFailureLine(shownName, NotationsShownLine(recognition));
    }
    notation = recognition.notation;
  }
  const MorseNotation chosen = *notation;
  std::unique_ptr<ByteSource> reader =
      InputRowOf(chosen).makeReader(RawInput(std::move(beginning), channel.handle, ended));
  channel.position = 0;
  channel.end = 0;
  channel.source = reader.get();
  return reader;
}
