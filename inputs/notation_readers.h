#pragma once

// The readers of the Morse notations: each turns its notation into the
// slash notation that the decoder reads, line for line, so that the lines
// of a failure are the input's. Each reads the dots and dashes of copied
// text as "." and "-".

#include "inputs/input_reader.h"
#include "inputs/raw_input.h"

#include <memory>
#include <string>
#include <string_view>

// The slash notation is read as it is, but for the copied dots and dashes.
std::unique_ptr<InputReader> MakeSlashesReader(RawInput raw, std::string_view shownName);
// Letters apart by a blank; words apart by " / " or " | ", two or more
// blanks, a tab or a line break; each further "/" a sentence mark.
std::unique_ptr<InputReader> MakeSpacesReader(RawInput raw, std::string_view shownName);
// One letter a line; a blank line between words, each further one a
// sentence mark.
std::unique_ptr<InputReader> MakeLinesReader(RawInput raw, std::string_view shownName);
