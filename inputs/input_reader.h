#pragma once

// What a reader of a run's input gives the decoder: the slash notation, as
// a source of the input's channel; a melody's reader keeps the bars it read
// for the check of their pitches.

#include "channels/text_channel.h"
#include "inputs/melody_letters.h"

#include <vector>

class InputReader : public ByteSource {
public:
  // None for a Morse text.
  virtual const std::vector<ReadBar>* MelodyBars() const { return nullptr; }
  // The ticks of a second where the melody is a recording, else 0.
  virtual std::uint64_t TicksASecond() const { return 0; }
};
