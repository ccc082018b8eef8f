#pragma once

// The font's note letters and the notes they show: "defgahklmn" are eighth
// notes from d' up to f'', the same letters in upper case half notes.

#include "melody/melody_sink.h"

#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr std::string_view EighthNoteLetters = "defgahklmn";
inline constexpr std::string_view HalfNoteLetters = "DEFGAHKLMN";

// The letter as a note, or nothing for a letter that is no note of the font.
constexpr std::optional<MelodyNote> NoteOfLetter(char letter) {
  if (std::size_t degree = EighthNoteLetters.find(letter); degree != std::string_view::npos) {
    return MelodyNote{static_cast<int>(degree), false};
  }
  if (std::size_t degree = HalfNoteLetters.find(letter); degree != std::string_view::npos) {
    return MelodyNote{static_cast<int>(degree), true};
  }
  return std::nullopt;
}

// The letter of the font that shows the note.
constexpr char LetterOfNote(MelodyNote note) {
  const auto degree = static_cast<std::size_t>(note.degree);
  return note.half ? HalfNoteLetters[degree] : EighthNoteLetters[degree];
}

// The degree of h', the middle line of the treble staff.
constexpr int MiddleLineDegree = 5;
