#!/usr/bin/env python3
"""Checks a Standard MIDI File against the melody it should hold, read back
with mido: format 0, one track, 480 ticks a quarter, the track's name (the
title or "Morse"), the tempo, the program, a time signature of k/8 at the
start of each bar of k eighths (4/8 for an empty bar) whose length differs
from the bar before, each passed-through character as a lyric at the start
of its bar, every note's note-on and note-off (status 0x80) on the first
channel, 7/8 of its value apart and the bar's last note half of it, the
rests as silence, and the end of the track after the last rest.

    check_midi.py FILE MELODY
"""

import sys

import mido

import melody_description


def fail(message):
    sys.exit(f"check_midi: {message}")


def check_chunks(data):
    """The header chunk, and a track chunk whose length is the rest of the
    file."""
    header = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0"
    if data[:14] != header:
        fail(f"header chunk is {data[:14]!r}")
    if data[14:18] != b"MTrk":
        fail("no track chunk after the header")
    length = int.from_bytes(data[18:22], "big")
    if length != len(data) - 22:
        fail(f"track length {length}, but {len(data) - 22} bytes follow")


def events_of(track):
    """The track's events at their times. An empty text event that carries a
    silence too long for one delta time is no event of the melody."""
    events = []
    time = 0
    for message in track:
        time += message.time
        if message.type == "text" and message.text == "":
            continue
        if message.type in ("note_on", "note_off"):
            events.append((time, message.type, message.channel, message.note,
                           message.velocity if message.type == "note_on" else None))
        elif message.type == "set_tempo":
            events.append((time, "set_tempo", message.tempo))
        elif message.type == "track_name":
            events.append((time, "track_name", message.name))
        elif message.type == "program_change":
            events.append((time, "program_change", message.channel, message.program))
        elif message.type == "time_signature":
            events.append((time, "time_signature", message.numerator, message.denominator,
                           message.clocks_per_click, message.notated_32nd_notes_per_beat))
        elif message.type == "lyrics":
            events.append((time, "lyrics", message.text))
        else:
            events.append((time, message.type))
    return events


def expected_events(melody):
    name = melody.title.decode("latin-1") if melody.title else "Morse"
    events = [(0, "track_name", name),
              (0, "set_tempo", melody_description.microseconds_per_quarter(melody.tempo)),
              (0, "program_change", 0, melody.instrument - 1)]
    time = 0
    last_eighths = None
    for bar in melody.bars:
        letters = [value for kind, value in bar if kind == "note"]
        eighths = sum(melody_description.ticks(letter) for letter in letters) \
            // melody_description.EIGHTH_TICKS if letters else 4
        if eighths != last_eighths:
            events.append((time, "time_signature", eighths, 8, 12, 8))
            last_eighths = eighths
        for kind, value in bar:
            if kind == "words":
                events.append((time, "lyrics", value.decode("latin-1")))
        for index, letter in enumerate(letters):
            key = melody_description.MIDI_KEYS[melody_description.degree(letter)]
            ticks = melody_description.ticks(letter)
            sounded = melody_description.sounded_ticks(ticks, index == len(letters) - 1)
            events.append((time, "note_on", 0, key, 80))
            events.append((time + sounded, "note_off", 0, key, None))
            time += ticks
        if not letters:
            time += melody_description.HALF_TICKS
    events.append((time, "end_of_track"))
    return events


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, description = sys.argv[1:]
    melody = melody_description.read(description)
    with open(path, "rb") as file:
        check_chunks(file.read())
    # mido reads a meta event's text as Latin-1, byte for byte.
    midi = mido.MidiFile(path, charset="latin-1")
    if midi.type != 0 or len(midi.tracks) != 1:
        fail(f"format {midi.type} with {len(midi.tracks)} tracks")
    if midi.ticks_per_beat != 480:
        fail(f"{midi.ticks_per_beat} ticks a quarter")
    found = events_of(midi.tracks[0])
    expected = expected_events(melody)
    if found != expected:
        for index, (want, got) in enumerate(zip(expected, found)):
            if want != got:
                fail(f"event {index} is {got}, not {want}")
        fail(f"{len(found)} events, not {len(expected)}")


if __name__ == "__main__":
    main()
