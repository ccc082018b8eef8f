// The entry of the web build: plain C functions that the page calls. A run
// is the command line's, on files that the page puts in memory first and
// takes out afterwards.

#include "inputs/midi_reader.h"
#include "inputs/morse_input.h"
#include "melody/page.h"
#include "melody/sound_plan.h"
#include "melody/synth.h"
#include "melody/text_font.h"
#include "platform/platform_web.h"
#include "program/command_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string& TextFontOutlines() {
  static std::string outlines;
  return outlines;
}

// The sound of the page's melody, rendered a stretch at a time as the WAV
// file renders it: the notes of our MIDI file, timed by the same samples.
struct PreparedSound {
  std::vector<SoundedNote> notes;
  std::uint64_t samples = 0;
  std::optional<Synth> synth;
  std::vector<std::int16_t> stretch;
};

PreparedSound& Sound() {
  static PreparedSound sound;
  return sound;
}

class NoSounds final : public SoundSink {
public:
  void Sound(const SoundedNote&) override {}
  void Through(std::uint64_t) override {}
};

} // namespace

// The page hands the core the text font's outlines, which the program holds
// built in: they would more than double the core.
std::string_view text_font::Outlines() { return TextFontOutlines(); }

extern "C" {

// Memory that the page fills, and frees again.
char* mn_allocate(std::size_t size) { return static_cast<char*>(std::malloc(size)); }

void mn_free(char* bytes) { std::free(bytes); }

// Removes every file and what the last run wrote on standard error.
void mn_forget_files() { platform::web::ForgetFiles(); }

void mn_set_file(const char* name, const char* bytes, std::size_t size) {
  platform::web::SetFile(name, {bytes, size});
}

// The bytes of text_outlines.bin, for the PDF document's text.
void mn_set_text_font(const char* bytes, std::size_t size) {
  TextFontOutlines().assign(bytes, size);
}

// The width of the screen that the next runs set their pictures for, in
// millimetres, or 0 for the A4 page of every file: a staff at its true size
// on a phone, with margins that a screen needs no more than.
void mn_set_screen_width(double width) {
  constexpr double ScreenMargin = 4;
  constexpr double NarrowestScreen = 60;
  page::Pictures =
      width > 0 ? page::PictureWidth{std::clamp(width, NarrowestScreen, page::Width), ScreenMargin}
                : page::PictureWidth{};
}

// Runs the program with `size` bytes of arguments, each ended by a NUL
// byte, after the program's name; gives its exit status.
int mn_run(const char* arguments, std::size_t size) {
  std::vector<std::string> words{"morsenotes"};
  for (std::size_t start = 0; start < size;) {
    std::size_t end = start;
    while (end < size && arguments[end] != '\0') {
      ++end;
    }
    words.emplace_back(arguments + start, end - start);
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return RunCommandLine(static_cast<int>(words.size()), argv.data());
}

// The bytes of a file after the run, or null where there is none; its size
// in `size`.
const char* mn_file(const char* name, std::size_t* size) {
  const std::string* file = platform::web::FileNamed(name);
  if (file == nullptr) {
    return nullptr;
  }
  *size = file->size();
  return file->data();
}

// The name of the notation that Morse to text reads in `bytes` when none is
// given, or "" where their beginning shows more than one.
const char* mn_morse_notation(const char* bytes, std::size_t size) {
  std::string_view beginning(bytes, std::min(size, MorseLookAhead));
  if (beginning.starts_with("\xEF\xBB\xBF")) {
    beginning.remove_prefix(3);
  }
  const Recognition recognition = Recognise(beginning);
  return recognition.row != nullptr ? recognition.row->name.data() : "";
}

// Prepares the sound of a MIDI file that the program wrote at `tempo`, in
// the timbre of `instrument`; gives its length in samples, 0 for a file
// that is none.
double mn_sound_prepare(const char* midi, std::size_t size, int tempo, int instrument) {
  PreparedSound& sound = Sound();
  sound = PreparedSound{};
  try {
    const TimedMelody melody = ReadMidiFile({midi, size});
    NoSounds none;
    const SoundPlan plan(none, tempo);
    // The synthesizer sounds the scale's keys, one note at a time.
    for (const TimedNote& note : melody.notes) {
      const std::uint64_t start = plan.SampleAt(note.start);
      const bool inScale = std::find(MidiKeyOfDegree.begin(), MidiKeyOfDegree.end(), note.key) !=
                           MidiKeyOfDegree.end();
      if (!inScale ||
          (!sound.notes.empty() && sound.notes.back().start + sound.notes.back().length > start)) {
        continue;
      }
      sound.notes.push_back(
          {start, static_cast<std::uint32_t>(plan.SampleAt(note.end) - start), note.key});
    }
    sound.samples = plan.SampleAt(melody.end);
  } catch (const MelodyFileRefused&) {
    return 0;
  }
  sound.synth.emplace(TimbreOfProgram(instrument));
  return static_cast<double>(sound.samples);
}

// The `count` samples from `from` on, 16-bit, in memory that stays the
// core's until the next call.
const std::int16_t* mn_sound_render(double from, std::size_t count) {
  PreparedSound& sound = Sound();
  sound.stretch.assign(count, 0);
  if (sound.synth) {
    sound.synth->Render(sound.notes, static_cast<std::uint64_t>(from), sound.stretch);
  }
  return sound.stretch.data();
}

const char* mn_standard_error(std::size_t* size) {
  const std::string& text = platform::web::StandardErrorText();
  *size = text.size();
  return text.data();
}

} // extern "C"
