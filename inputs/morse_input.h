#pragma once

// The Morse input of a run with a direction, read as the slash notation
// that the decoder reads: in the notation given, or in the one that the
// input's first 64 KiB show, so that a long pipe still streams; or a
// melody file, which its first bytes show.

#include "channels/text_channel.h"
#include "conversion/input_file.h"
#include "inputs/input_table.h"
#include "inputs/morse_notation.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr std::size_t MorseLookAhead = std::size_t{64} * 1024;

// What an input's beginning shows: the row to read it by, or none where it
// shows more than one notation, each row with the line where it shows.
struct Recognition {
  struct Shown {
    const InputRow* row;
    std::uint64_t line;
  };
  const InputRow* row = nullptr;
  std::vector<Shown> shown;
};

Recognition Recognise(std::string_view beginning);

// Reads the input's beginning and puts the reader of its notation or its
// melody format in front of its channel; the reader must live as long as
// the channel reads. A melody file is read as one whatever the notation
// given. Where the beginning shows two notations, the run stops with a
// line that names them and the option, the input named `shownName`.
std::unique_ptr<InputReader> StartReadingMorse(InputText& input,
                                               std::optional<MorseNotation> notation,
                                               std::string_view shownName);
