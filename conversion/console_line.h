#pragma once

#include <cstdint>
#include <string_view>

// Writes one message line to the console, checked.
void WriteConsoleLine(std::string_view text);

// The limits of the converters.
enum class OverlongWord { TextWord, MorseLetter, MorseWord, EndsInsideLetter };

// A word longer than the converters allow ends the run as a failure, after
// a line that says so. `line` is the line of the input on which the limit
// was passed.
[[noreturn]] void StopOnOverlongWord(OverlongWord kind, std::uint64_t line);
