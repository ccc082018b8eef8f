#!/usr/bin/env python3
"""The WAV file's rendering, timed: texts of two lengths, written by
--to-notes with --wav alone in each timbre, the least wall time of a few
runs each. Prints the seconds of sound, how many times faster than it
plays the run writes it, and the run's peak memory (GNU time's maximum
resident set), which must not grow with the text. Measured, not asserted.

    bench/wav_numbers.py PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from melody_numbers import text_of  # noqa: E402

RUNS = 3
SIZES = (500, 4000)
# The representative program of each timbre.
PROGRAMS = {"piano": 1, "organ": 20, "flute": 74, "plucked": 25, "bell": 15}
BYTES_A_SECOND = 2 * 44100


def timed_run(command, folder):
    """The wall time and the peak memory in KiB of one run. GNU time reports
    the program's own peak: a child's ru_maxrss would count the Python
    process it was forked from."""
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=folder,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          check=False)
    spent = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"wav_numbers: {command} ended with {done.returncode}: {done.stderr}")
    return spent, int(done.stderr.split()[-1])


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="morsenotes-wav-bench-") as folder:
        print(f"{'timbre':<8} {'text':>6} {'sound s':>9} {'WAV MB':>9} {'least s':>8} "
              f"{'x real time':>11} {'peak KiB':>9}")
        for size in SIZES:
            with open(os.path.join(folder, "vstup.txt"), "wb") as written:
                written.write(text_of(size)[:size])
            for timbre, instrument in PROGRAMS.items():
                command = [program, "--to-notes", "-o", "vystup.rtf", "--wav=noty.wav",
                           f"--instrument={instrument}"]
                runs = [timed_run(command, folder) for _ in range(RUNS)]
                least = min(spent for spent, _ in runs)
                peak = max(memory for _, memory in runs)
                wav = os.path.getsize(os.path.join(folder, "noty.wav"))
                sound = (wav - 44) / BYTES_A_SECOND
                print(f"{timbre:<8} {size:>6} {sound:>9.1f} {wav / 1e6:>9.1f} {least:>8.3f} "
                      f"{sound / least:>11.0f} {peak:>9}")
            os.remove(os.path.join(folder, "noty.wav"))


if __name__ == "__main__":
    main()
