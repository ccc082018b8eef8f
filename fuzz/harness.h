#pragma once

// One fuzzer input, run as a whole program twice, and checked against what
// the program must do with it. A property that fails aborts the process
// with a message on standard error.
//
// The first byte chooses the console dialogue and the form of the input:
//   bits 0-1  the number of lines before the answer, each taken from the
//             bytes that follow, up to and with its line feed
//   bit 2     the answer ends in CR LF instead of LF
//   bit 3     the answer has no line break
//   bit 4     no answer: standard input ends after those lines
//   bit 5     the rest of the bytes are spelt in the mode's own alphabet
//             (letters, digits and blanks; or Morse codes, "/" and
//             line breaks)
// and the rest of the bytes are "vstup.txt".

#include <cstddef>
#include <cstdint>

enum class FuzzedMode { TextToNotes, MorseToText };

void FuzzWholeRun(FuzzedMode mode, const std::uint8_t* data, std::size_t size);
