#!/usr/bin/env python3
"""The WAV file read by Python's wave module against the MIDI file of the
same run read by mido: 16-bit PCM, one channel, 44,100 samples a second;
as long as the MIDI file plays; a sound wherever the MIDI file has a note,
its start and end within a millisecond of the note-on and note-off, and
silence between; the loudest sample at -1 dBFS. Then the WAV files of one
text in each timbre must have the bytes whose SHA-256 is written below, so
that the Linux program, the Windows one under Wine and every other build
give the same file.

    check_wav.py --program "PROGRAM" [--print-digests]

PROGRAM is split as a shell would: "wine morsenotes.exe" runs the Windows
build. --print-digests prints the digests of this build instead of
checking them.
"""

import argparse
import array
import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import wave

import mido

# A text, its tempo and its instrument: each family's timbre once, a line
# break, words and rests, and tempos whose ticks are no whole number of
# samples.
CASES = [
    (b"SOS, 1.\r\na-b? Z", 90, 74),
    (b"Meet at the old oak.", 120, 1),
    (b"E T 5", 400, 25),
    (b"73 de", 70, 15),
    (b"QRV?", 20, 20),
]
TOLERANCE = 0.001
# The least silence that parts two sounds: a gap inside a letter is 1/8 of
# an eighth, 9 ms at 400 quarters a minute.
SILENCE = 44
PEAK = 29204

# The WAV file of DIGEST_TEXT at DIGEST_TEMPO, by the representative
# program of each timbre.
DIGEST_TEXT = b"Ahoj 12."
DIGEST_TEMPO = 300
DIGESTS = {
    1: "3b546e788ea3d062eae70143106c9988d0d3811dd92b278c8d2f20904162b300",
    20: "4ae19093727c012a167b3adbae41a460fe2e83adbdef6e98e41a8f7f82d88560",
    74: "43f5337ff40de49bba56640fbcee6f799a1575b32199c695b296a5bf800e4ee8",
    25: "e14e7a2398acf325ef3439dbf4c0866833b79eab93926e7c8ecc75edcc8cb153",
    15: "ad2deff12222771ccaec662ef71785f9a2a82ebc9448c65a7cabde0a348aa34e",
}

WINE_LINE = re.compile(rb"^[0-9a-f]{4}:(err|fixme|warn|trace):")


def fail(message):
    sys.exit(f"check_wav: {message}")


def run(program, folder, options):
    done = subprocess.run(program + ["--to-notes"] + options, cwd=folder, capture_output=True,
                          timeout=300, check=False)
    own = [line for line in done.stderr.splitlines() if not WINE_LINE.match(line)]
    if done.returncode != 0 or own or done.stdout:
        fail(f"{options} ended with {done.returncode}: {done.stdout!r} {done.stderr!r}")


def samples_of(path):
    with wave.open(path, "rb") as sound:
        if (sound.getnchannels(), sound.getsampwidth(), sound.getframerate(),
                sound.getcomptype()) != (1, 2, 44100, "NONE"):
            fail(f"{path}: {sound.getparams()}")
        frames = sound.readframes(sound.getnframes())
    samples = array.array("h", frames)
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def sounds_in(samples):
    """Each stretch from a sample that is not 0 to after the last one before
    a silence, in seconds."""
    sounds = []
    quiet = SILENCE
    for index, sample in enumerate(samples):
        if sample == 0:
            quiet += 1
            continue
        if quiet >= SILENCE:
            sounds.append([index, index + 1])
        sounds[-1][1] = index + 1
        quiet = 0
    return [(start / 44100, end / 44100) for start, end in sounds]


def midi_notes(path):
    """Each note from its note-on to its note-off in seconds, as mido plays
    the file, and the file's length."""
    notes, now = [], 0.0
    melody = mido.MidiFile(path)
    for message in melody:
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            notes.append([now, None])
        elif message.type in ("note_on", "note_off"):
            notes[-1][1] = now
    return notes, melody.length


def check_timing(program, folder, text, tempo, instrument):
    with open(os.path.join(folder, "vstup.txt"), "wb") as written:
        written.write(text)
    run(program, folder, [f"--tempo={tempo}", f"--instrument={instrument}",
                          "--wav=noty.wav", "--midi=noty.mid"])
    samples = samples_of(os.path.join(folder, "noty.wav"))
    notes, length = midi_notes(os.path.join(folder, "noty.mid"))
    where = f"{text!r} at {tempo}, program {instrument}"
    if abs(len(samples) / 44100 - length) > TOLERANCE:
        fail(f"{where}: {len(samples) / 44100} s of sound, the MIDI file {length} s")
    sounds = sounds_in(samples)
    if len(sounds) != len(notes):
        fail(f"{where}: {len(sounds)} sounds for {len(notes)} notes")
    for number, (sound, note) in enumerate(zip(sounds, notes)):
        if abs(sound[0] - note[0]) > TOLERANCE or abs(sound[1] - note[1]) > TOLERANCE:
            fail(f"{where}: note {number} sounds from {sound[0]:.5f} to {sound[1]:.5f} s, "
                 f"the MIDI file's from {note[0]:.5f} to {note[1]:.5f} s")
    loudest = max(max(samples), -min(samples))
    if loudest != PEAK:
        fail(f"{where}: the loudest sample is {loudest}, not {PEAK}")


def digests(program, folder):
    with open(os.path.join(folder, "vstup.txt"), "wb") as written:
        written.write(DIGEST_TEXT)
    found = {}
    for instrument in DIGESTS:
        run(program, folder, [f"--tempo={DIGEST_TEMPO}", f"--instrument={instrument}",
                              "--wav=noty.wav"])
        with open(os.path.join(folder, "noty.wav"), "rb") as sound:
            found[instrument] = hashlib.sha256(sound.read()).hexdigest()
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--print-digests", action="store_true")
    args = parser.parse_args()
    program = [os.path.abspath(word) if os.path.exists(word) else word
               for word in shlex.split(args.program)]
    with tempfile.TemporaryDirectory(prefix="morsenotes-wav-") as folder:
        found = digests(program, folder)
        if args.print_digests:
            for instrument, digest in found.items():
                print(f"    {instrument}: \"{digest}\",")
            return
        for instrument, digest in found.items():
            if digest != DIGESTS[instrument]:
                fail(f"the WAV file of program {instrument} has the SHA-256 {digest}, "
                     f"not {DIGESTS[instrument]}")
        for case in CASES:
            check_timing(program, folder, *case)


if __name__ == "__main__":
    main()
