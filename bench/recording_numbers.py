#!/usr/bin/env python3
"""A recording read back, timed against its length: our WAV file of a text's
melody (--wav, 16-bit mono at 44.1 kHz, the piano) of some 20 seconds and of
some 12 minutes, read by --to-text --plain. The least wall time of a few
runs, how many times faster than the sound plays, and the peak memory
(ru_maxrss) of the run, which reads the file a block at a time and holds a
bounded window of the sound. Measured, not asserted.

    bench/recording_numbers.py PROGRAM
"""

import os
import random
import subprocess
import sys
import tempfile
import time

RATE = 44100

RUNS = 5
WORDS = ["meet", "at", "the", "old", "oak", "bring", "a", "torch", "and", "two", "ropes",
         "north", "49", "12", "east", "chata", "u", "reky"]


def text_of(seconds):
    """Words enough for `seconds` of melody: some 1.6 s a letter at tempo 120."""
    generator = random.Random(28)
    words, letters = [], 0
    while letters * 1.6 < seconds:
        words.append(generator.choice(WORDS))
        letters += len(words[-1]) + 1
    return " ".join(words).encode()


def run_timed(command, folder):
    """The wall time and the peak memory in KiB of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    spent = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{command} ended with status {status}")
    return spent, usage.ru_maxrss


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="morsenotes-recording-bench-") as folder:
        print(f"{'sound s':>8} {'file MiB':>9} {'read s':>8} {'x real time':>12} {'peak KiB':>9}")
        for seconds in (20, 720):
            with open(os.path.join(folder, "vstup.txt"), "wb") as written:
                written.write(text_of(seconds))
            subprocess.run([program, "--to-notes", "-o", "vystup.rtf", "--wav=zvuk.wav"],
                           cwd=folder, check=True)
            wav = os.path.join(folder, "zvuk.wav")
            sound = (os.path.getsize(wav) - 44) / 2 / RATE
            best, peak = None, 0
            for _ in range(RUNS):
                spent, memory = run_timed([program, "--to-text", "--plain", "-i", "zvuk.wav"],
                                          folder)
                best = spent if best is None else min(best, spent)
                peak = max(peak, memory)
            print(f"{sound:8.1f} {os.path.getsize(wav) / 2 ** 20:9.2f} {best:8.3f} "
                  f"{sound / best:12.0f} {peak:9d}")


if __name__ == "__main__":
    main()
