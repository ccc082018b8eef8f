#!/usr/bin/env python3
"""The program's own MusicXML scores read back by its reader, and
MuseScore 3's exports of them: each score must read as the melody that the
text gives by the rules (worked out here, not by the program), MuseScore's
MusicXML and compressed (.mxl) exports of it as the same melody, and
MuseScore's import of the program's MIDI file, exported as MusicXML (other
divisions, bars of 4/4 and notes tied across them), as the same notes at the
same times. A compressed export whose score is one byte past the limit is
refused with its line.

    check_scores.py --program PROGRAM --read READ_SCORE --musescore MSCORE
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import zipfile
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "melody"))
from check_whole_run import expected_outputs  # noqa: E402  (the text's bars by the rules)
from melody_description import MIDI_KEYS, NOTE_LETTERS  # noqa: E402


def long_text():
    words = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "SOS", "1945", "e",
             "t", "morse", "notes"]
    lines = []
    for line in range(36):
        lines.append(" ".join(words[(line * 5 + k * 3) % len(words)] for k in range(8))
                     + ".,!?;"[line % 5])
    return "\n".join(lines).encode() + b"\n"


# Each text with the options of its run: one of pages, one of every
# character that XML escapes, and one of a title.
RUNS = [
    (b"SOS, 1.\r\na-b? Z", []),
    (b"Tom & Jerry <3> \"said\" 'so'", ["--tempo=90"]),
    (b"E T\n\nET", ["--title=A & B <c>"]),
    (long_text(), []),
]


def fail(message):
    sys.exit(f"check_scores: {message}")


def read(read_score, path, most_bytes=None):
    """The melody as read_score gives it, or the line of its refusal."""
    command = [read_score, path] + ([str(most_bytes)] if most_bytes is not None else [])
    run = subprocess.run(command, capture_output=True, check=False)
    if run.returncode == 1:
        return run.stderr.decode().rstrip("\n")
    if run.returncode != 0:
        fail(f"read_score on {path}: status {run.returncode}: {run.stderr.decode()}")
    return json.loads(run.stdout)


def in_quarters(melody, path):
    """The melody with its times in quarter notes, whatever its divisions."""
    if isinstance(melody, str):
        fail(f"{path} is refused: {melody}")
    quarter = melody["quarter"]
    return {
        "bars": [Fraction(start, quarter) for start in melody["bars"]],
        "end": Fraction(melody["end"], quarter),
        "notes": [(Fraction(start, quarter), Fraction(end, quarter), key)
                  for start, end, key in melody["notes"]],
        "words": [(Fraction(at, quarter), text) for at, text in melody["words"]],
    }


def expected_melody(text):
    """The melody of the text's bars: an eighth for a dot, a half note for a
    dash, a half rest in a bar without a note."""
    _, _, bars = expected_outputs(text)
    melody = {"bars": [], "notes": [], "words": []}
    now = Fraction(0)
    for bar in bars:
        if bar == "line":
            continue
        melody["bars"].append(now)
        has_note = False
        for kind, value in bar:
            if kind == "words":
                melody["words"].append((now, value.decode("ascii")))
                continue
            length = Fraction(2) if value.isupper() else Fraction(1, 2)
            key = MIDI_KEYS[NOTE_LETTERS.index(value.lower())]
            melody["notes"].append((now, now + length, key))
            now += length
            has_note = True
        if not has_note:
            now += 2
    melody["end"] = now
    return melody


def musescore(program, jobs, folder):
    """One run of MuseScore converts every file of the jobs, [(in, [out, ...])]."""
    job = os.path.join(folder, "job.json")
    with open(job, "w", encoding="utf-8") as file:
        json.dump([{"in": source, "out": outputs} for source, outputs in jobs], file)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder,
                       XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder, XDG_CACHE_HOME=folder,
                       XDG_RUNTIME_DIR=folder)
    run = subprocess.run([program, "-j", job], env=environment, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, timeout=600, check=False)
    for _, outputs in jobs:
        for output in outputs:
            if run.returncode != 0 or not os.path.exists(output):
                fail(f"MuseScore wrote no {output}: status {run.returncode}:\n{run.stdout}")


def compare(got, expected, what):
    if got == expected:
        return
    for field in ("bars", "end", "notes", "words"):
        if got[field] != expected[field]:
            if field == "end":
                fail(f"{what}: the end at {got['end']} quarters, not {expected['end']}")
            first = next((k for k, (a, b) in enumerate(zip(got[field], expected[field])) if a != b),
                         min(len(got[field]), len(expected[field])))
            fail(f"{what}: {len(got[field])} {field}, {len(expected[field])} expected; the first "
                 f"that differs, at {first}: {got[field][first:first + 3]} for "
                 f"{expected[field][first:first + 3]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--read", required=True)
    parser.add_argument("--musescore", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="morsenotes-scores-") as folder:
        jobs, runs = [], []
        for number, (text, options) in enumerate(RUNS):
            run = os.path.join(folder, f"run{number}")
            os.mkdir(run)
            with open(os.path.join(run, "vstup.txt"), "wb") as file:
                file.write(text)
            subprocess.run([os.path.abspath(args.program), "--to-notes",
                            "--musicxml=ours.musicxml", "--midi=ours.mid"] + options,
                           cwd=run, check=True)
            paths = {name: os.path.join(run, name) for name in
                     ("ours.musicxml", "ours.mid", "theirs.musicxml", "theirs.mxl",
                      "theirs-of-midi.musicxml")}
            jobs.append((paths["ours.musicxml"], [paths["theirs.musicxml"], paths["theirs.mxl"]]))
            jobs.append((paths["ours.mid"], [paths["theirs-of-midi.musicxml"]]))
            runs.append((text, paths))
        musescore(args.musescore, jobs, folder)

        for text, paths in runs:
            what = f"the score of {text[:20]!r}"
            ours = in_quarters(read(args.read, paths["ours.musicxml"]), paths["ours.musicxml"])
            compare(ours, expected_melody(text), what)
            theirs = read(args.read, paths["theirs.musicxml"])
            compare(in_quarters(theirs, paths["theirs.musicxml"]), ours,
                    f"MuseScore's export of {what}")
            if read(args.read, paths["theirs.mxl"]) != theirs:
                fail(f"MuseScore's compressed export of {what} reads otherwise than its MusicXML")
            of_midi = in_quarters(read(args.read, paths["theirs-of-midi.musicxml"]),
                                  paths["theirs-of-midi.musicxml"])
            onsets = [(start, key) for start, _, key in of_midi["notes"]]
            if onsets != [(start, key) for start, _, key in ours["notes"]]:
                fail(f"MuseScore's import of the MIDI file of {what} reads as other notes")

            with zipfile.ZipFile(paths["theirs.mxl"]) as archive:
                size = max(entry.file_size for entry in archive.infolist())
            if read(args.read, paths["theirs.mxl"], size) != theirs:
                fail(f"MuseScore's compressed export of {what} is refused at its own size")
            refused = read(args.read, paths["theirs.mxl"], size - 1)
            line = f"the score in the compressed file is larger than {size - 1} bytes"
            if refused != line:
                fail(f"a compressed score past the limit gives {refused!r}, not {line!r}")
    print(f"{len(RUNS)} scores, MuseScore's exports of them and of their MIDI files read")


if __name__ == "__main__":
    main()
