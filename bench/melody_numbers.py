#!/usr/bin/env python3
"""The melody read back, timed against writing it: a text long enough that
its MIDI file, and another that its MusicXML score, is some 1 MiB, written
by --to-notes with that output alone, and read back by --to-text --plain.
The least wall time of a few runs each, and the bytes a second of the
melody file. Measured, not asserted.

    bench/melody_numbers.py PROGRAM
"""

import os
import random
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
RUNS = 5
WORDS = ["meet", "at", "the", "old", "oak", "bring", "a", "torch", "and", "two", "ropes",
         "north", "49", "12", "east", "016", "34", "chata", "u", "reky"]


def text_of(size):
    generator = random.Random(28)
    words = []
    length = 0
    while length < size:
        word = generator.choice(WORDS)
        words.append(word + ("." if generator.random() < 0.1 else ""))
        length += len(words[-1]) + 1
    return " ".join(words).encode()


def least_time(command, folder):
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL)
        spent = time.perf_counter() - start
        best = spent if best is None else min(best, spent)
    return best


def text_for(program, folder, option, name):
    """The text whose melody file `name` is some 1 MiB: its size from a small
    one's, by proportion."""
    trial = text_of(4096)
    with open(os.path.join(folder, "vstup.txt"), "wb") as written:
        written.write(trial)
    subprocess.run([program, "--to-notes", "-o", "vystup.rtf", f"{option}={name}"], cwd=folder,
                   check=True)
    per_byte = os.path.getsize(os.path.join(folder, name)) / len(trial)
    return text_of(int(MIB / per_byte))


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="morsenotes-melody-bench-") as folder:
        print(f"{'melody':<10} {'file':>10} {'text':>9} {'write s':>9} {'read s':>9} "
              f"{'read/write':>10} {'read MB/s':>10}")
        for option, name in (("--midi", "noty.mid"), ("--musicxml", "noty.musicxml")):
            text = text_for(program, folder, option, name)
            with open(os.path.join(folder, "vstup.txt"), "wb") as written:
                written.write(text)
            write = least_time([program, "--to-notes", "-o", "vystup.rtf", f"{option}={name}"],
                               folder)
            read = least_time([program, "--to-text", "--plain", "-i", name, "-o", "zpet.txt"],
                              folder)
            size = os.path.getsize(os.path.join(folder, name))
            print(f"{name:<10} {size:>10} {len(text):>9} {write:>9.4f} {read:>9.4f} "
                  f"{read / write:>10.2f} {size / read / 1e6:>10.1f}")


if __name__ == "__main__":
    main()
