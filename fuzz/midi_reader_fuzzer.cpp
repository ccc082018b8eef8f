// The fuzzer's bytes as a MIDI file: the reader ends with a melody or with
// its one line of refusal, never another way, and the melody it reads holds
// together: its notes in order and within its end, its bars ascending from
// 0, and no more notes, words or bars than the file's bytes can hold; the
// letters found in it are Morse that the decoder reads, or the one line
// that refuses them.

#include "fuzz/fuzz_entry.h"
#include "fuzz/timed_melody_check.h"
#include "inputs/midi_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "midi reader fuzzer: %.*s: %.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void CheckRefusal(std::string_view line) {
  if (line.empty() || line.find('\n') != std::string_view::npos || line.front() < 'a' ||
      line.front() > 'z') {
    Fail("a refusal is no line of its own", line);
  }
}

void CheckMelody(const TimedMelody& melody, std::size_t size) {
  if (melody.quarter == 0 || melody.quarter >= 0x8000) {
    Fail("the ticks of a quarter", std::to_string(melody.quarter));
  }
  // A note-on under running status takes 3 bytes, a lyric 5.
  if (melody.notes.size() > size / 3 || melody.words.size() > size / 5 ||
      melody.barStarts.size() > size + 65536) {
    Fail("more than the file holds", std::to_string(melody.notes.size()) + " notes");
  }
  for (std::size_t k = 0; k < melody.notes.size(); ++k) {
    const TimedNote& note = melody.notes[k];
    if (note.start > note.end || note.end > melody.end || note.key < 0 || note.key > 127) {
      Fail("a note", std::to_string(note.start) + "-" + std::to_string(note.end));
    }
    if (k > 0) {
      const TimedNote& before = melody.notes[k - 1];
      if (before.start > note.start || (before.start == note.start && before.key > note.key)) {
        Fail("the notes out of order", std::to_string(k));
      }
    }
  }
  for (std::size_t k = 0; k < melody.words.size(); ++k) {
    if (melody.words[k].text.empty() || melody.words[k].at > melody.end ||
        (k > 0 && melody.words[k - 1].at > melody.words[k].at)) {
      Fail("the words", std::to_string(k));
    }
  }
  for (std::size_t k = 0; k < melody.barStarts.size(); ++k) {
    const std::uint64_t start = melody.barStarts[k];
    if (k == 0 ? start != 0 : start <= melody.barStarts[k - 1] || start >= melody.end) {
      Fail("the bar starts", std::to_string(k) + ": " + std::to_string(start));
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    TimedMelody melody = ReadMidiFile(bytes);
    CheckMelody(melody, size);
    CheckLettersOf(std::move(melody), false);
  } catch (const MelodyFileRefused& refused) {
    CheckRefusal(refused.what());
  }
  return 0;
}
