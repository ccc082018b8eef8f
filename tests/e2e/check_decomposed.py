#!/usr/bin/env python3
"""Converts texts in their composed (NFC) and decomposed (NFD) forms with
every output and checks that the two forms give the same bytes in every
output where the letters are Latin, and the same melody where they are not:
the MIDI file's events but its lyrics, which are the words' own bytes, and
the lyrics at the same ticks, the same text once composed.

    check_decomposed.py --program "PROGRAM"
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import unicodedata

OUTPUTS = {"--midi": "noty.mid", "--musicxml": "noty.musicxml", "--svg": "noty.svg",
           "--pdf": "noty.pdf", "--morse": "klic.txt", "-o": "vystup.rtf"}

# Czech, Slovak, Romanian and Vietnamese, each letter with diacritics once
# composed and once as its base letter and marks.
LATIN_TEXTS = [
    "Příliš žluťoučký kůň úpěl ďábelské ódy. Řeřicha v ďolíku!",
    "Ďateľ ľúbi päť kôz.",
    "Știința și țara.",
    "Tiếng Việt có dấu: Nguyễn Thị Ánh Dương.",
]
# Letters that are no Latin ones pass through: their words differ in bytes,
# and their notes and melody do not.
OTHER_TEXTS = ["Ἀθῆναι ἄστυ 2026.", "Ǘ ά x\u0301 1\u0303 €\u0301."]


def run(program, folder, text, outputs):
    with open(os.path.join(folder, "vstup.txt"), "wb") as file:
        file.write(text.encode("utf-8"))
    arguments = ["--to-notes"] + [f"{option}={name}" if option != "-o" else "-o" + name
                                  for option, name in outputs.items()]
    done = subprocess.run(program + arguments, cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120, check=False)
    if done.returncode != 0 or done.stdout or done.stderr:
        sys.exit(f"check_decomposed: {text!r}: status {done.returncode}, {done.stderr!r}")
    found = {}
    for name in outputs.values():
        with open(os.path.join(folder, name), "rb") as file:
            found[name] = file.read()
    return found


def quantity(data, at):
    """A variable-length quantity and the offset after it."""
    value = 0
    while True:
        value = value << 7 | data[at] & 0x7F
        at += 1
        if data[at - 1] < 0x80:
            return value, at


def track_events(data):
    """The events of the MIDI file that the program writes (format 0, one
    track, no running status) at their ticks: each lyric as its text
    composed, the others as their bytes."""
    events, tick, at = [], 0, 22
    while at < len(data):
        delta, at = quantity(data, at)
        tick += delta
        if data[at] == 0xFF:
            length, text = quantity(data, at + 2)
            event, at = data[at:text + length], text + length
            if event[1] == 0x05:
                event = unicodedata.normalize("NFC", data[text:at].decode())
        else:
            length = 2 if data[at] & 0xF0 == 0xC0 else 3
            event, at = data[at:at + length], at + length
        events.append((tick, event))
    return events


def compare(program, text, outputs):
    forms = [unicodedata.normalize(form, text) for form in ("NFC", "NFD")]
    if forms[0] == forms[1]:
        sys.exit(f"check_decomposed: {text!r} has no decomposed form")
    results = []
    for form in forms:
        with tempfile.TemporaryDirectory(prefix="morsenotes-decomposed-") as folder:
            results.append(run(program, folder, form, outputs))
    if "noty.mid" in results[0]:
        for result in results:
            result["noty.mid"] = track_events(result["noty.mid"])
    return [name for name in outputs.values() if results[0][name] != results[1][name]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = [os.path.abspath(word) if os.path.exists(word) else word
               for word in shlex.split(args.program)]
    failures = []
    for text in LATIN_TEXTS:
        differing = compare(program, text, OUTPUTS)
        if differing:
            failures.append(f"{text!r}: the two forms differ in {differing}")
    for text in OTHER_TEXTS:
        differing = compare(program, text, {"--midi": "noty.mid"})
        if differing:
            failures.append(f"{text!r}: the two forms give other melodies")
    for failure in failures:
        print("check_decomposed: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
