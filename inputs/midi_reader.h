#pragma once

// A Standard MIDI File of format 0 or 1 read into a timed melody, in the
// ticks of its division: the notes of every track but the drums' (channel
// 10), each track read from tick 0 and merged by tick; its lyrics as the
// words; its bars where it has a time signature. Tempo changes are left
// out: a letter is told by the lengths of its notes in ticks. A file that
// counts its time in SMPTE frames is refused, as it has no quarter note.
//
// Whatever the bytes, the reader ends with the melody or MelodyFileRefused,
// and keeps at most a small multiple of the file's size.

#include "inputs/timed_melody.h"

#include <string_view>

TimedMelody ReadMidiFile(std::string_view bytes);
