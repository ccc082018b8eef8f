// The notations of the Morse and the alphabets of runs with a direction.
//
// The first byte of an input chooses:
//   bits 0-1  the alphabet: basic, itu, czech (3 is basic again)
//   bit 2     Morse is read; otherwise the text goes to notes
//   bits 3-4  how Morse is read: its notation left out (0), or given as
//             slashes (1), spaces (2) or lines (3)
// and the rest of the bytes are the text or the Morse.
//
// Text to notes runs once with the key in each notation: the runs must end
// alike, with the same document, and each key must read back, in its
// notation given and left out, as the slash key does; recognition may
// misread a key only where another notation's writer could have written
// the same bytes. Morse read must end cleanly, left out read as one of the
// notations given, and spaced Morse must read as the harness's own slash
// translation of it does.

#include "fuzz/fuzz_entry.h"
#include "fuzz/program_runner.h"
#include "fuzz/property_check.h"
#include "outputs/run_request.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps a run to a few milliseconds; a key is read back six times.
constexpr std::size_t MostInputBytes = 4096;

constexpr std::uint8_t AlphabetBits = 0x03;
constexpr std::uint8_t MorseBit = 0x04;
constexpr unsigned NotationShift = 3;
constexpr std::uint8_t NotationBits = 0x03;

constexpr std::array<MorseNotation, 3> Notations{MorseNotation::Slashes, MorseNotation::Spaces,
                                                 MorseNotation::Lines};

constexpr const char* DocumentName = "out.rtf";
constexpr const char* KeyName = "out.morse";
constexpr const char* TextName = "out.txt";

constexpr std::string_view OverlongTextWord = ": a word of more than 48 characters\n";
constexpr std::string_view NotationsShown = ": the Morse is written in ";

std::string NameOf(std::optional<MorseNotation> notation) {
  return notation ? std::string(MorseNotationNames[static_cast<std::size_t>(*notation)])
                  : "left out";
}

bool IsOneFailureLine(std::string_view said) {
  return said.starts_with("morsenotes: ") && said.ends_with('\n') &&
         said.find('\n') == said.size() - 1;
}

// What every run with a direction leaves: no descriptor open; after a
// normal end its outputs (in the order of their names) and nothing on
// standard error, after a failure no file at all and one line.
void RequireCleanEnd(const RequestRun& run, std::initializer_list<const char*> outputs,
                     const std::string& what) {
  if (run.leakedDescriptor) {
    FailProperty("no descriptor is left open: " + what, "as many open as before", "one more");
  }
  if (run.status == 1) {
    if (!run.files.empty()) {
      FailProperty("a failed run leaves no file: " + what, "", run.files.begin()->first);
    }
    if (!IsOneFailureLine(run.standardError)) {
      FailProperty("a failed run says why in one line: " + what, "morsenotes: ...\\n",
                   run.standardError);
    }
    return;
  }
  if (run.status != 0) {
    FailProperty("the status of " + what, "0 or 1", std::to_string(run.status));
  }
  RequireEqual("nothing on standard error after a normal end: " + what, "", run.standardError);
  std::string expected;
  for (const char* output : outputs) {
    expected.append(output).append(" ");
  }
  std::string left;
  for (const auto& [name, bytes] : run.files) {
    left.append(name).append(" ");
  }
  RequireEqual("the files of a normal end: " + what, expected, left);
}

// The decoded text, or the failure line.
struct Reading {
  std::int32_t status = 0;
  std::string said;

  bool operator==(const Reading&) const = default;
  // Two readings of one text in two notations fail on lines of their own.
  bool Agrees(const Reading& other) const {
    return status == other.status && (status != 0 || said == other.said);
  }
  std::string Described() const { return std::to_string(status) + ": " + said; }
};

Reading ReadMorse(std::string_view morse, AlphabetName alphabet,
                  std::optional<MorseNotation> notation) {
  RunRequest request;
  request.direction = Direction::FromMorse;
  request.output = TextName;
  request.plain = true;
  request.notation = notation;
  request.alphabet = alphabet;
  const RequestRun run = RunRequestOn(request, morse);
  RequireCleanEnd(run, {TextName}, "Morse read, the notation " + NameOf(notation));
  return {run.status, run.status == 0 ? run.files.at(TextName) : run.standardError};
}

// The lines of a key that ends with a line break, without it.
std::vector<std::string_view> LinesOf(std::string_view key) {
  std::vector<std::string_view> lines;
  while (!key.empty()) {
    const std::size_t end = key.find('\n');
    lines.push_back(key.substr(0, end));
    key.remove_prefix(end == std::string_view::npos ? key.size() : end + 1);
  }
  return lines;
}

// Whether the writer of `notation` could have written `key`, by the form
// that each notation gives a key: in slashes every letter followed by its
// "/" and no blank; in spaces letters and "/" apart by single blanks, no
// empty line but in the key of no letter; in lines one letter a line, none
// before the first.
bool WritableIn(MorseNotation notation, std::string_view key) {
  if (key.empty()) {
    return notation == MorseNotation::Lines;
  }
  if (!key.ends_with('\n')) {
    return false;
  }
  const std::vector<std::string_view> lines = LinesOf(key);
  switch (notation) {
  case MorseNotation::Slashes:
    for (std::string_view line : lines) {
      if (line.find_first_of(" \t") != std::string_view::npos ||
          (!line.empty() && !line.ends_with('/'))) {
        return false;
      }
    }
    return true;
  case MorseNotation::Spaces:
    if (key == "\n") {
      return true;
    }
    for (std::string_view line : lines) {
      if (line.empty() || line.starts_with(' ') || line.ends_with(' ') ||
          line.find("  ") != std::string_view::npos || line.find('\t') != std::string_view::npos) {
        return false;
      }
      for (std::size_t at = line.find('/'); at != std::string_view::npos;
           at = line.find('/', at + 1)) {
        if ((at > 0 && line[at - 1] != ' ') || (at + 1 < line.size() && line[at + 1] != ' ')) {
          return false;
        }
      }
    }
    return true;
  case MorseNotation::Lines:
    return !key.starts_with('\n') && key.find_first_of(" \t/") == std::string_view::npos;
  }
  return false;
}

// A key read with its notation left out that does not read as the slash
// key: another notation's writer could have written the same bytes, and
// the recognition took it for that one or said that it cannot tell.
void RequireAmbiguous(std::string_view key, MorseNotation written, AlphabetName alphabet,
                      const Reading& recognised, const Reading& expected) {
  for (MorseNotation other : Notations) {
    if (other == written || !WritableIn(other, key)) {
      continue;
    }
    if (recognised.status == 1 && recognised.said.find(NotationsShown) != std::string::npos) {
      return;
    }
    if (recognised == ReadMorse(key, alphabet, other)) {
      return;
    }
  }
  FailProperty("the key in " + NameOf(written) + " read with the notation left out (key \"" +
                   Shown(key) + "\")",
               expected.Described(), recognised.Described());
}

RunRequest TextToNotes(AlphabetName alphabet, MorseNotation notation) {
  RunRequest request;
  request.direction = Direction::ToMorse;
  request.output = DocumentName;
  request.further[RowOfOption("morse")] = KeyName;
  request.notation = notation;
  request.alphabet = alphabet;
  return request;
}

bool IsOverlongTextWord(const RequestRun& run) {
  return run.status == 1 && run.standardError.starts_with("morsenotes: vstup.txt: line ") &&
         run.standardError.ends_with(OverlongTextWord);
}

void CheckTextToNotes(std::string_view text, AlphabetName alphabet) {
  std::array<RequestRun, Notations.size()> runs;
  for (std::size_t k = 0; k < Notations.size(); ++k) {
    runs[k] = RunRequestOn(TextToNotes(alphabet, Notations[k]), text);
    const std::string what = "text to notes, the key in " + NameOf(Notations[k]);
    RequireCleanEnd(runs[k], {KeyName, DocumentName}, what);
    if (runs[k].status != 0 && !IsOverlongTextWord(runs[k])) {
      FailProperty(what + " ends normally or on a word too long",
                   "morsenotes: vstup.txt: line N" + std::string(OverlongTextWord),
                   runs[k].standardError);
    }
  }
  const RequestRun& first = runs[0];
  for (std::size_t k = 1; k < Notations.size(); ++k) {
    const std::string what = " with the key in slashes and in " + NameOf(Notations[k]);
    RequireEqual("the same status" + what, std::to_string(first.status),
                 std::to_string(runs[k].status));
    RequireEqual("the same failure line" + what, first.standardError, runs[k].standardError);
    if (first.status == 0) {
      RequireEqual("the same document" + what, first.files.at(DocumentName),
                   runs[k].files.at(DocumentName));
    }
  }
  if (first.status != 0) {
    return;
  }
  const Reading expected = ReadMorse(first.files.at(KeyName), alphabet, MorseNotation::Slashes);
  for (std::size_t k = 0; k < Notations.size(); ++k) {
    const std::string& key = runs[k].files.at(KeyName);
    const Reading given = ReadMorse(key, alphabet, Notations[k]);
    if (!given.Agrees(expected)) {
      FailProperty("the key in " + NameOf(Notations[k]) + " read in its notation (key \"" +
                       Shown(key) + "\")",
                   expected.Described(), given.Described());
    }
    const Reading recognised = ReadMorse(key, alphabet, std::nullopt);
    if (!recognised.Agrees(expected)) {
      RequireAmbiguous(key, Notations[k], alphabet, recognised, expected);
    }
  }
}

// The spaced notation as the slash one, from the notation's own rules: a
// letter's code then "/"; between two letters nothing more for a single
// blank, one "/" for a word's end (two blanks or more, a tab or a line
// break), and one for each "/" or "|" where there are any; after the last
// letter one for each of them. A gap before the first letter says nothing.
// The line breaks stay where they stand, so that a failure names the same
// line.
std::string SlashesOfSpaces(std::string_view morse) {
  constexpr std::string_view Signs = ".-";
  std::string slashes;
  std::size_t letter = morse.find_first_of(Signs);
  for (char byte : morse.substr(0, letter)) {
    if (byte == '\n') {
      slashes.push_back('\n');
    }
  }
  while (letter != std::string_view::npos) {
    const std::size_t end = std::min(morse.find_first_not_of(Signs, letter), morse.size());
    slashes.append(morse.substr(letter, end - letter)).push_back('/');
    const std::size_t next = morse.find_first_of(Signs, end);
    const std::string_view gap =
        morse.substr(end, next == std::string_view::npos ? next : next - end);
    std::size_t separators = 0;
    std::size_t blanks = 0;
    bool wordEnd = false;
    for (char byte : gap) {
      separators += byte == '/' || byte == '|' ? 1 : 0;
      blanks += byte == ' ' ? 1 : 0;
      wordEnd = wordEnd || byte == '\t' || byte == '\n';
      if (byte == '\n') {
        slashes.push_back('\n');
      }
    }
    wordEnd = wordEnd || blanks >= 2;
    slashes.append(separators > 0 || next == std::string_view::npos ? separators
                   : wordEnd                                        ? 1
                                                                    : 0,
                   '/');
    letter = next;
  }
  return slashes;
}

bool IsPlainSpaced(std::string_view morse) {
  return morse.find_first_not_of(".- \t/|\n") == std::string_view::npos;
}

void CheckMorseToText(std::string_view morse, AlphabetName alphabet,
                      std::optional<MorseNotation> chosen) {
  const Reading reading = ReadMorse(morse, alphabet, chosen);
  if (!chosen) {
    bool asGiven = reading.status == 1 && reading.said.find(NotationsShown) != std::string::npos;
    for (std::size_t k = 0; k < Notations.size() && !asGiven; ++k) {
      asGiven = reading == ReadMorse(morse, alphabet, Notations[k]);
    }
    if (!asGiven) {
      FailProperty("Morse read with the notation left out as in one given, or the line that "
                   "names them",
                   "a reading in slashes, spaces or lines", reading.Described());
    }
  }
  if (IsPlainSpaced(morse)) {
    const std::string slashes = SlashesOfSpaces(morse);
    const Reading spaced = chosen == MorseNotation::Spaces
                               ? reading
                               : ReadMorse(morse, alphabet, MorseNotation::Spaces);
    const Reading translated = ReadMorse(slashes, alphabet, MorseNotation::Slashes);
    RequireEqual("spaced Morse read as its slashes \"" + Shown(slashes) + "\" are",
                 translated.Described(), spaced.Described());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t control = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1),
                              std::min(size - 1, MostInputBytes));
  const auto alphabet = static_cast<AlphabetName>((control & AlphabetBits) % AlphabetNames.size());
  if ((control & MorseBit) == 0) {
    CheckTextToNotes(rest, alphabet);
    return 0;
  }
  const unsigned notation = (control >> NotationShift) & NotationBits;
  CheckMorseToText(rest, alphabet,
                   notation == 0 ? std::nullopt : std::optional(Notations[notation - 1]));
  return 0;
}
