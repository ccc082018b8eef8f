#pragma once

// How a fuzz target tells a property that failed: the property, what was
// expected and what came, every byte shown, on standard error; then the
// process aborts, so that libFuzzer keeps the input.

#include <string>
#include <string_view>

// Non-printable bytes and the backslash as \xNN, so that a message shows
// every byte; a long run is cut.
std::string Shown(std::string_view bytes);

[[noreturn]] void FailProperty(std::string_view property, std::string_view expected,
                               std::string_view actual);

// Shows both from a little before their first difference.
void RequireEqual(std::string_view property, std::string_view expected, std::string_view actual);
