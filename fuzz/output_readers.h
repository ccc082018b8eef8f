#pragma once

// The harness's own readers of the melody outputs, written from the
// formats, apart from the program's writers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why `text` is no well-formed XML document, or nothing where it is one:
// one root element, every tag closed in order, attributes quoted, and every
// "&" an entity or character reference.
std::optional<std::string> XmlProblem(std::string_view text);

// The notes of a Standard MIDI File, each as the ticks from its note-on to
// its note-off, in the order they start; nothing where the file does not
// parse (a chunk, an event or a length that does not fit).
std::optional<std::vector<std::uint32_t>> MidiNoteLengths(std::string_view file,
                                                          std::uint32_t& ticksPerQuarter);

// The lengths of the sounds of a WAV file of 16-bit PCM, one channel at
// 44,100 samples a second, in samples: each from a sample that is not 0 to
// the last before a millisecond of silence; nothing where the file is not
// such a WAV file or its sizes disagree with its length. `samples` is the
// length of the data.
std::optional<std::vector<std::uint32_t>> WavSoundLengths(std::string_view file,
                                                          std::uint32_t& samples);

// Why the PDF's cross-reference table does not point at its objects, or
// nothing where every entry in use points at "N 0 obj" for its own N.
std::optional<std::string> PdfOffsetProblem(std::string_view file);
