#pragma once

#include <cstdint>

// Runs the program as its command line asks: the dialogue with no option,
// a conversion without the question with --to-notes or --to-text, the help
// or the version. Wrong arguments open no file, so that a mistyped call
// cannot empty a file that is there.
std::int32_t RunCommandLine(int argc, char** argv);
