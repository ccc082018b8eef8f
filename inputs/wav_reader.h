#pragma once

// A recording of the melody read into a timed melody without bars, in ticks
// of one sample (inputs/sound_notes.h finds the notes). A WAV file holds
// PCM samples of 8, 16, 24 or 32 bits or floating-point ones of 32, plain or
// in the extensible format, of up to 8 channels, which are mixed, at 8,000
// to 96,000 samples a second; its chunks other than the format and the
// samples are passed over. Whatever the bytes, the reader ends with the
// melody or with MelodyFileRefused, and holds no more than a few hundred
// milliseconds of the sound and a block of the file.

#include "inputs/timed_melody.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// Gives the file's next bytes, up to `capacity` of them into `buffer`: how
// many it gave, 0 at the file's end.
using WavPull = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// The file read as its bytes come, in the same memory for any length.
TimedMelody ReadWav(const WavPull& pull);

// A whole file of at most MostRecordingBytes.
TimedMelody ReadWavFile(std::string_view bytes);

// Samples already decoded, one channel, from -1 to 1, at `rate` samples a
// second: a sound that the web page's browser decoded.
TimedMelody ReadSoundSamples(std::span<const float> samples, std::uint32_t rate);
