#pragma once

// The readers of a run's Morse input, one row each, as the outputs have a
// table of their own: the name of its notation or format, how the input's
// beginning shows it, the reader that makes it the slash notation for the
// decoder, and what a place in it is called in a failure line. A new
// reader is one file and one row.

#include "channels/failure_kinds.h"
#include "inputs/input_reader.h"
#include "inputs/melody_input.h"
#include "inputs/morse_notation.h"
#include "inputs/notation_readers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// Where the beginning of an input shows a notation: its first line that
// could be written in no other, from 1; none where no line shows it.
using Shows = std::optional<std::uint64_t>;

struct InputRow {
  // None for a melody file, which no --notation names.
  std::optional<MorseNotation> notation;
  std::string_view name;
  Shows (*shows)(std::string_view beginning);
  // The input's name as failure lines show it, for a reader that stops the
  // run with a line of its own.
  std::unique_ptr<InputReader> (*makeReader)(RawInput raw, std::string_view shownName);
  FailurePlace::Kind place;
};

// Whether a dot or a dash stands anywhere: ".", "-", "_" or a dot or a
// dash of copied text.
bool HoldsSign(std::string_view beginning);

Shows ShowsSlashes(std::string_view beginning);
Shows ShowsSpaces(std::string_view beginning);
Shows ShowsLines(std::string_view beginning);

// The melody files come first: their first bytes show them in any case.
inline constexpr std::array<InputRow, 7> MorseInputs{{
    {std::nullopt, "midi", ShowsMidi, MakeMidiReader, FailurePlace::Kind::Bar},
    {std::nullopt, "musicxml", ShowsMusicXml, MakeMusicXmlReader, FailurePlace::Kind::Bar},
    {std::nullopt, "mxl", ShowsMxl, MakeMxlReader, FailurePlace::Kind::Bar},
    {std::nullopt, "wav", ShowsWav, MakeWavReader, FailurePlace::Kind::Time},
    {MorseNotation::Slashes, "slashes", ShowsSlashes, MakeSlashesReader, FailurePlace::Kind::Line},
    {MorseNotation::Spaces, "spaces", ShowsSpaces, MakeSpacesReader, FailurePlace::Kind::Line},
    {MorseNotation::Lines, "lines", ShowsLines, MakeLinesReader, FailurePlace::Kind::Line},
}};

const InputRow& InputRowOf(MorseNotation notation);
