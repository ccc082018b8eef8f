#pragma once

// What the text-to-notes mode must write for a text, the pitch of each note
// left open: each note only has to be a dot note (lower case) or a dash
// note (upper case).

#include <string>
#include <string_view>
#include <vector>

enum class ShapeSlot { Literal, DotNote, DashNote };

struct ShapeUnit {
  ShapeSlot slot;
  // The byte itself, for a literal.
  char byte;
};

struct NoteShape {
  // The run must stop with the word-too-long line.
  bool stops = false;
  std::vector<ShapeUnit> body;
};

inline constexpr std::string_view DotNotes = "defgahklmn";
inline constexpr std::string_view DashNotes = "DEFGAHKLMN";

NoteShape ExpectedNoteShape(std::string_view input);

// Letters, digits and blanks only, no word longer than 48 characters: a text
// whose notes, read as Morse, decode to its own letters and digits.
bool IsRoundTripText(std::string_view input);
// The Morse-to-text reading of the notes of a round-trip text: its words in
// lower case, each followed by a blank, the first letter that starts a word
// a capital.
std::string ExpectedRoundTrip(std::string_view input);
