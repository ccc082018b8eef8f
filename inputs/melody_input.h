#pragma once

// The readers of the melody files, each recognised by its first bytes: a
// Standard MIDI File, a MusicXML score, a compressed one (.mxl) and a
// recording of the melody in a WAV file. Each
// reads the whole file, finds its letters and gives their Morse; a file
// that is no melody of its format stops the run with the line that says
// why.

#include "inputs/input_reader.h"
#include "inputs/raw_input.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

std::optional<std::uint64_t> ShowsMidi(std::string_view beginning);
std::optional<std::uint64_t> ShowsMusicXml(std::string_view beginning);
std::optional<std::uint64_t> ShowsMxl(std::string_view beginning);
std::optional<std::uint64_t> ShowsWav(std::string_view beginning);

std::unique_ptr<InputReader> MakeMidiReader(RawInput raw, std::string_view shownName);
std::unique_ptr<InputReader> MakeMusicXmlReader(RawInput raw, std::string_view shownName);
std::unique_ptr<InputReader> MakeMxlReader(RawInput raw, std::string_view shownName);
std::unique_ptr<InputReader> MakeWavReader(RawInput raw, std::string_view shownName);
