#include "inputs/morse_input.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"
#include "inputs/input_table.h"

#include <string>
#include <vector>

namespace {

// The notation that the beginning shows; the first row where none does and
// the beginning holds no sign, the spaced one for a lone letter.
MorseNotation Recognised(std::string_view beginning, std::string_view shownName) {
  std::vector<std::pair<const InputRow*, std::uint64_t>> shown;
  for (const InputRow& row : MorseInputs) {
    if (Shows line = row.shows(beginning)) {
      shown.emplace_back(&row, *line);
    }
  }
  if (shown.size() == 1) {
    return shown.front().first->notation;
  }
  if (shown.size() > 1) {
    std::uint64_t line = 0;
    std::string names;
    std::string options;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      line = std::max(line, shown[k].second);
      const char* joint = k == 0 ? "" : k + 1 == shown.size() ? " and in " : ", in ";
      names.append(joint).append(shown[k].first->name);
      options.append(k == 0                  ? ""
                     : k + 1 == shown.size() ? " or "
                                             : ", ")
          .append("--notation=")
          .append(shown[k].first->name);
    }
    StopWithFailureLine(shownName, std::string(shown.front().first->place) + " " +
                                       std::to_string(line) + ": the Morse is written in " + names +
                                       ": give " + options);
  }
  const bool anySign = beginning.find_first_of(".-_") != std::string_view::npos;
  return anySign ? MorseNotation::Spaces : MorseInputs.front().notation;
}

} // namespace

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
  const MorseNotation chosen = notation ? *notation : Recognised(beginning, shownName);
  std::unique_ptr<ByteSource> reader =
      InputRowOf(chosen).makeReader(RawInput(std::move(beginning), channel.handle, ended));
  channel.position = 0;
  channel.end = 0;
  channel.source = reader.get();
  return reader;
}
