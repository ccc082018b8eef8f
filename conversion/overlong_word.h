#pragma once

// The limits of the converters' word readers, and the stop of a run that
// passes one.

#include "channels/failure_kinds.h"

#include <cstdint>

struct InputText;

// The Spaced kinds stop in a letter whose signs have a blank or a line break
// between them: Morse in another notation, where the line says what to do.
enum class OverlongWord {
  TextWord,
  MorseLetter,
  MorseWord,
  EndsInsideLetter,
  SpacedMorseLetter,
  EndsInsideSpacedLetter
};

// The limit as a failure, for the one-line form of the stop.
Fault LimitPassed(OverlongWord kind);

// A word longer than the converters allow ends the run as a failure, told
// by the run's reporter. `line` is the line of the input on which the limit
// was passed.
[[noreturn]] void StopOnOverlongWord(const InputText& input, OverlongWord kind, std::uint64_t line);
