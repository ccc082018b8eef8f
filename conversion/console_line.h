#pragma once

#include <string_view>

// Writes one message line to the console, checked.
void WriteConsoleLine(std::string_view text);

// A word longer than the converters allow ends the run as a failure, after
// a line that says so.
[[noreturn]] void StopOnOverlongWord();
