#pragma once

// The readers of the Morse notations: each turns its notation into the
// slash notation that the decoder reads, line for line, so that the lines
// of a failure are the input's. Each reads the dots and dashes of copied
// text as "." and "-".

#include "channels/text_channel.h"
#include "inputs/raw_input.h"

#include <memory>
#include <string>

// The slash notation is read as it is, but for the copied dots and dashes.
std::unique_ptr<ByteSource> MakeSlashesReader(RawInput raw);
// Letters apart by a blank; words apart by " / " or " | ", two or more
// blanks, a tab or a line break; each further "/" a sentence mark.
std::unique_ptr<ByteSource> MakeSpacesReader(RawInput raw);
// One letter a line; a blank line between words, each further one a
// sentence mark.
std::unique_ptr<ByteSource> MakeLinesReader(RawInput raw);
