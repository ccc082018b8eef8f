#!/usr/bin/env python3
"""Writes a melody description with the program's writers and has the real
readers check both files.

    read_back.py --writer WRITE_MELODY --musescore MSCORE MELODY
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--writer", required=True)
    parser.add_argument("--musescore", required=True)
    parser.add_argument("melody")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="morsenotes-melody-") as folder:
        midi = os.path.join(folder, "melody.mid")
        score = os.path.join(folder, "melody.musicxml")
        checks = [
            [args.writer, args.melody, midi, score],
            [sys.executable, os.path.join(HERE, "check_midi.py"), midi, args.melody],
            [sys.executable, os.path.join(HERE, "check_musicxml.py"), "--musescore",
             args.musescore, score, args.melody],
        ]
        for command in checks:
            if subprocess.run(command, check=False).returncode != 0:
                sys.exit(f"read_back: {os.path.basename(command[1])} failed on {args.melody}")


if __name__ == "__main__":
    main()
