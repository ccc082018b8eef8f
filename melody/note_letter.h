#pragma once

// The font's note letters and the notes they show: "defgahklmn" are eighth
// notes from d' up to f'', the same letters in upper case half notes.

#include "melody/melody_sink.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr std::string_view EighthNoteLetters = "defgahklmn";
inline constexpr std::string_view HalfNoteLetters = "DEFGAHKLMN";

// The note of each byte, by its value; no note for a byte that is no note
// letter. Looked up once a note, so a table rather than a search.
inline constexpr std::array<std::optional<MelodyNote>, 256> NotesOfBytes = [] {
  std::array<std::optional<MelodyNote>, 256> notes{};
  for (std::size_t degree = 0; degree < EighthNoteLetters.size(); ++degree) {
    notes[static_cast<unsigned char>(EighthNoteLetters[degree])] =
        MelodyNote{static_cast<int>(degree), false};
    notes[static_cast<unsigned char>(HalfNoteLetters[degree])] =
        MelodyNote{static_cast<int>(degree), true};
  }
  return notes;
}();

// The letter as a note, or nothing for a letter that is no note of the font.
constexpr std::optional<MelodyNote> NoteOfLetter(char letter) {
  return NotesOfBytes[static_cast<unsigned char>(letter)];
}

// The letter of the font that shows the note.
constexpr char LetterOfNote(MelodyNote note) {
  const auto degree = static_cast<std::size_t>(note.degree);
  return note.half ? HalfNoteLetters[degree] : EighthNoteLetters[degree];
}

// The degree of h', the middle line of the treble staff.
constexpr int MiddleLineDegree = 5;
