#pragma once

// How a run with a direction tells what ended it: one line on standard
// error, "morsenotes: NAME: REASON", or "morsenotes: REASON" where no file
// is concerned. The program's name in it is the same on every system.

#include <string_view>

void WriteFailureLine(std::string_view name, std::string_view reason);
// Writes the line and ends the run as a failure.
[[noreturn]] void StopWithFailureLine(std::string_view name, std::string_view reason);
