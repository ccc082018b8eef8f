#!/usr/bin/env python3
"""Our MIDI file of a text, and the same melody as other programs and
players would write it (made from ours with mido), each read back as Morse:
every variant must give the text that the key of the same run gives.

    check_midi_tolerance.py --program PROGRAM

The variants: the notes quantised to sixteenths; the tempo doubled and
halved; transposed up an octave; every note's length moved by up to a
quarter of an eighth either way (a seeded random); legato, each note held
up to the next, with the time signatures kept; staccato; each note held a
little into the next; format 1 with a conductor track and a drum track;
divisions of 96 and 960 ticks a quarter; running status throughout, with
note-ons of velocity 0 as note-offs; and the time signatures dropped.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

import mido

# (the alphabet, the text)
TEXTS = [
    ("basic", "SOS"),
    ("basic", "Ahoj, svete. 12?"),
    ("basic", "Tajna zprava\nna dva radky"),
    ("basic", "eeee tttt ie ti 5 0"),
    ("basic", "Paris 1944. Konec"),
    ("itu", "Meet at 10:30, <SK>"),
]

SEED = 20240611


def run(command, folder):
    done = subprocess.run(command, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=60, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{command} ended with {done.returncode}: {done.stderr!r}")
    return done.stdout


class Melody:
    """A MIDI file's tracks as absolute times: in each track its notes
    (start, end, key, channel, velocity) and its other messages (time,
    message), the end of the track apart."""

    def __init__(self, midi):
        self.type = midi.type
        self.ticks_per_beat = midi.ticks_per_beat
        self.tracks = []
        for track in midi.tracks:
            notes, others, sounding, time, end = [], [], {}, 0, 0
            for message in track:
                time += message.time
                if message.type == "note_on" and message.velocity > 0:
                    sounding[(message.channel, message.note)] = (time, message.velocity)
                elif message.type in ("note_on", "note_off"):
                    start, velocity = sounding.pop((message.channel, message.note))
                    notes.append([start, time, message.note, message.channel, velocity])
                elif message.type == "end_of_track":
                    end = time
                else:
                    others.append((time, message))
            self.tracks.append({"notes": notes, "others": others, "end": end})

    def notes(self):
        return [note for track in self.tracks for note in track["notes"]]

    def write(self, path, offs_as_note_ons=False):
        midi = mido.MidiFile(type=self.type, ticks_per_beat=self.ticks_per_beat)
        for track in self.tracks:
            released_before_struck_again(track["notes"])
            # At one tick: a note's end, then the bar's time signature and
            # words, then the next note.
            events = [(end, 0, mido.Message("note_on", note=key, channel=channel, velocity=0)
                       if offs_as_note_ons else
                       mido.Message("note_off", note=key, channel=channel, velocity=64))
                      for start, end, key, channel, _ in track["notes"]]
            events += [(time, 1, message) for time, message in track["others"]]
            events += [(start, 2, mido.Message("note_on", note=key, channel=channel,
                                               velocity=velocity))
                       for start, end, key, channel, velocity in track["notes"]]
            events.sort(key=lambda event: (event[0], event[1]))
            last = max([track["end"]] + [event[0] for event in events])
            events.append((last, 3, mido.MetaMessage("end_of_track")))
            out = mido.MidiTrack()
            time = 0
            for at, _, message in events:
                out.append(message.copy(time=at - time))
                time = at
            midi.tracks.append(out)
        midi.save(path)


def released_before_struck_again(notes):
    """A player lets a key go before striking it again."""
    following = {}
    for note in sorted(notes, key=lambda note: note[0], reverse=True):
        struck_again = following.get((note[3], note[2]))
        if struck_again is not None:
            note[1] = min(note[1], struck_again)
        following[(note[3], note[2])] = note[0]


def eighth(melody):
    return melody.ticks_per_beat // 2


def quantised(melody):
    step = melody.ticks_per_beat // 4
    for note in melody.notes():
        note[0] = round(note[0] / step) * step
        note[1] = max(note[0] + step, round(note[1] / step) * step)


def tempo_scaled(factor):
    def change(melody):
        for track in melody.tracks:
            track["others"] = [(time, message.copy(tempo=int(message.tempo / factor))
                                if message.type == "set_tempo" else message)
                               for time, message in track["others"]]
    return change


def transposed(melody):
    for note in melody.notes():
        note[2] += 12


def jittered(melody):
    generator = random.Random(SEED)
    most = eighth(melody) // 4
    for note in melody.notes():
        note[1] = max(note[0] + 1, note[1] + generator.randint(-most, most))


def starts_in_order(melody):
    """Each note with the start of the note after it."""
    notes = sorted(melody.notes(), key=lambda note: note[0])
    return [(note, following[0]) for note, following in zip(notes, notes[1:])]


def legato(melody):
    for note, following_start in starts_in_order(melody):
        # A bar of silence after the note stays silent.
        if following_start - note[0] <= 2 * melody.ticks_per_beat:
            note[1] = following_start


def staccato(melody):
    for note in melody.notes():
        note[1] = note[0] + max(1, (note[1] - note[0]) // 3)


def overlapping(melody):
    overlap = eighth(melody) // 4
    for note, following_start in starts_in_order(melody):
        if following_start - note[0] <= 2 * melody.ticks_per_beat:
            note[1] = following_start + overlap


def conductor_and_drums(melody):
    """Format 1: the tempo, the time signatures and the track's name in a
    track of their own, the melody in the next, a kick drum on channel 10 on
    every quarter in the last."""
    track = melody.tracks[0]
    meta = ("set_tempo", "time_signature", "track_name")
    conductor = {"notes": [], "end": track["end"],
                 "others": [(time, message) for time, message in track["others"]
                            if message.type in meta]}
    track["others"] = [(time, message) for time, message in track["others"]
                       if message.type not in meta]
    quarter = melody.ticks_per_beat
    drums = {"notes": [[time, time + quarter // 4, 36, 9, 100]
                       for time in range(0, track["end"], quarter)],
             "others": [], "end": track["end"]}
    melody.type = 1
    melody.tracks = [conductor, track, drums]


def division(ticks):
    def change(melody):
        old = melody.ticks_per_beat

        def scaled(time):
            if time * ticks % old:
                raise RuntimeError(f"tick {time} falls between the ticks of {ticks}")
            return time * ticks // old
        for track in melody.tracks:
            for note in track["notes"]:
                note[0], note[1] = scaled(note[0]), scaled(note[1])
            track["others"] = [(scaled(time), message) for time, message in track["others"]]
            track["end"] = scaled(track["end"])
        melody.ticks_per_beat = ticks
    return change


def signatures_dropped(melody):
    for track in melody.tracks:
        track["others"] = [(time, message) for time, message in track["others"]
                           if message.type != "time_signature"]


# (name, change, note-offs as note-ons of velocity 0)
VARIANTS = [
    ("ours as it is", None, False),
    ("quantised to sixteenths", quantised, False),
    ("tempo doubled", tempo_scaled(2), False),
    ("tempo halved", tempo_scaled(0.5), False),
    ("an octave up", transposed, False),
    ("lengths jittered", jittered, False),
    ("legato", legato, False),
    ("staccato", staccato, False),
    ("overlapping", overlapping, False),
    ("format 1, conductor and drums", conductor_and_drums, False),
    ("96 ticks a quarter", division(96), False),
    ("960 ticks a quarter", division(960), False),
    # mido writes running status wherever the status repeats: with the
    # note-offs as note-ons, one status byte holds for the whole melody.
    ("running status, velocity-0 note-offs", None, True),
    ("time signatures dropped", signatures_dropped, False),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    failures = []
    with tempfile.TemporaryDirectory(prefix="morsenotes-midi-tolerance-") as folder:
        for number, (alphabet, text) in enumerate(TEXTS):
            with open(os.path.join(folder, "t.txt"), "w", encoding="utf-8") as entry:
                entry.write(text)
            chosen = [f"--alphabet={alphabet}"]
            run([program, "--to-notes", "-i", "t.txt", "-o", "t.rtf", "--midi=t.mid",
                 "--morse=key.txt"] + chosen, folder)
            expected = run([program, "--to-text", "--plain", "-i", "key.txt"] + chosen, folder)
            for name, change, offs_as_note_ons in VARIANTS:
                variant = os.path.join(folder, "t.mid")
                if change or offs_as_note_ons:
                    melody = Melody(mido.MidiFile(variant))
                    if change:
                        change(melody)
                    variant = os.path.join(folder, f"v{number}.mid")
                    melody.write(variant, offs_as_note_ons)
                done = subprocess.run([program, "--to-text", "--plain", "-i", variant] + chosen,
                                      cwd=folder, capture_output=True, stdin=subprocess.DEVNULL,
                                      timeout=60, check=False)
                if done.returncode != 0 or done.stdout != expected:
                    failures.append(f"{text!r}, {name}: {done.stdout!r} {done.stderr!r} "
                                    f"(status {done.returncode}), not {expected!r}")
    if failures:
        sys.exit("check_midi_tolerance:\n  " + "\n  ".join(failures))
    print(f"{len(TEXTS)} texts in {len(VARIANTS)} variants each read back as their keys")


if __name__ == "__main__":
    main()
