// A text through every output of a run with a direction: the document, the
// MIDI file, the WAV file, the MusicXML score, the SVG and the PDF pictures
// and the key, each read back by the harness's own readers and checked
// against the tests' model of the notes: the model's dots and dashes, in
// order, as the MIDI file's notes and lengths, the WAV file's sounds as
// long as the MIDI file's notes, the score's and the pictures' notes, and,
// for a text of letters, digits and blanks, the key's Morse.

#include "fuzz/fuzz_entry.h"
#include "fuzz/note_shape.h"
#include "fuzz/output_readers.h"
#include "fuzz/program_runner.h"
#include "tests/model/morse_rules.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps a run to a few bars a word, so that one input runs in milliseconds.
constexpr std::size_t MostInputBytes = 2048;

[[noreturn]] void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "melody outputs fuzzer: %.*s: %.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string Signs(const NoteShape& shape) {
  std::string signs;
  for (const ShapeUnit& unit : shape.body) {
    if (unit.slot == ShapeSlot::DotNote) {
      signs += '.';
    } else if (unit.slot == ShapeSlot::DashNote) {
      signs += '-';
    }
  }
  return signs;
}

std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

const std::string& FileOf(const RequestRun& run, const std::string& name) {
  auto found = run.files.find(name);
  if (found == run.files.end()) {
    Fail("an output is missing", name);
  }
  return found->second;
}

bool IsNote(const ShapeUnit& unit) { return unit.slot != ShapeSlot::Literal; }

void CheckMidi(const std::string& file, const NoteShape& shape) {
  std::uint32_t quarter = 0;
  std::optional<std::vector<std::uint32_t>> lengths = MidiNoteLengths(file, quarter);
  if (!lengths) {
    Fail("the MIDI file does not parse", "");
  }
  // Each note sounds 7/8 of its value, an eighth for a dot, a half for a
  // dash, and the last of a letter, the one before its "/", half of it.
  std::size_t k = 0;
  for (std::size_t at = 0; at < shape.body.size(); ++at) {
    if (!IsNote(shape.body[at])) {
      continue;
    }
    if (k == lengths->size()) {
      Fail("the MIDI file's notes", std::to_string(lengths->size()) + " for more");
    }
    std::uint32_t value = shape.body[at].slot == ShapeSlot::DotNote ? quarter / 2 : quarter * 2;
    const bool last = at + 1 == shape.body.size() || !IsNote(shape.body[at + 1]);
    if ((*lengths)[k] != (last ? value / 2 : value / 8 * 7)) {
      Fail("a MIDI note's length", std::to_string((*lengths)[k]) + " at note " + std::to_string(k));
    }
    ++k;
  }
  if (k != lengths->size()) {
    Fail("the MIDI file's notes", std::to_string(lengths->size()) + " for " + std::to_string(k));
  }
}

// A sound for each of the MIDI file's notes, as long as it within a few
// samples: at 400 quarters a minute a tick is 44100 * 60 / (480 * 400)
// samples.
void CheckWav(const std::string& file, const std::string& midi) {
  std::uint32_t samples = 0;
  std::optional<std::vector<std::uint32_t>> lengths = WavSoundLengths(file, samples);
  if (!lengths) {
    Fail("the WAV file's frame", std::to_string(file.size()) + " bytes");
  }
  std::uint32_t quarter = 0;
  const std::vector<std::uint32_t> ticks = *MidiNoteLengths(midi, quarter);
  if (lengths->size() != ticks.size()) {
    Fail("the WAV file's sounds",
         std::to_string(lengths->size()) + " for " + std::to_string(ticks.size()) + " notes");
  }
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const std::uint64_t expected = std::uint64_t{ticks[k]} * 11025 / 800;
    if ((*lengths)[k] + 16 < expected || (*lengths)[k] > expected + 1) {
      Fail("a WAV sound's length", std::to_string((*lengths)[k]) + " at note " + std::to_string(k));
    }
  }
}

void CheckXml(const std::string& file, std::string_view what) {
  if (std::optional<std::string> problem = XmlProblem(file)) {
    Fail(what, *problem);
  }
}

void CheckScore(const std::string& file, const std::string& signs) {
  CheckXml(file, "the MusicXML is no well-formed XML");
  std::size_t eighths = Count(file, "<type>eighth</type>");
  // A bar without a note holds a half rest.
  std::size_t halves = Count(file, "<type>half</type>") - Count(file, "<rest/>");
  std::size_t dots = Count(signs, ".");
  if (eighths != dots || halves != signs.size() - dots || Count(file, "<pitch>") != signs.size()) {
    Fail("the MusicXML's notes", std::to_string(eighths) + " eighths and " +
                                     std::to_string(halves) + " halves for " + signs);
  }
}

void CheckSvg(const std::string& file, const std::string& signs) {
  CheckXml(file, "the SVG is no well-formed XML");
  if (Count(file, "<use id=\"n") != signs.size()) {
    Fail("the SVG's notes", signs);
  }
}

std::string KeyOf(std::string_view text) {
  std::string key;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) {
      break;
    }
    std::size_t end = std::min(text.find(' ', start), text.size());
    for (char letter : text.substr(start, end - start)) {
      key += std::string(*model::CodeOf(letter)) + "/";
    }
    key += "/";
    at = end;
  }
  return key + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), std::min(size, MostInputBytes));
  NoteShape shape = ExpectedNoteShape(text);
  RequestRun run = RunWithEveryOutput(text);
  if (run.leakedDescriptor) {
    Fail("a descriptor is left open", "");
  }
  if (shape.stops) {
    if (run.status != 1 || !run.files.empty()) {
      Fail("a word too long must leave no output", std::to_string(run.status));
    }
    return 0;
  }
  if (run.status != 0) {
    Fail("the run failed", std::to_string(run.status));
  }
  const std::string signs = Signs(shape);
  CheckMidi(FileOf(run, "out.midi"), shape);
  CheckWav(FileOf(run, "out.wav"), FileOf(run, "out.midi"));
  CheckScore(FileOf(run, "out.musicxml"), signs);
  CheckSvg(FileOf(run, "out.svg"), signs);
  if (std::optional<std::string> problem = PdfOffsetProblem(FileOf(run, "out.pdf"))) {
    Fail("the PDF's offsets", *problem);
  }
  if (IsRoundTripText(text) && FileOf(run, "out.morse") != KeyOf(text)) {
    Fail("the key", FileOf(run, "out.morse"));
  }
  return 0;
}
