#!/usr/bin/env python3
"""Converts texts in their composed (NFC) and decomposed (NFD) forms with
every output and checks that the two forms give the same bytes in every
output where the letters are Latin, and the same melody (the MIDI file)
where they are not.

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


def compare(program, text, outputs):
    forms = [unicodedata.normalize(form, text) for form in ("NFC", "NFD")]
    if forms[0] == forms[1]:
        sys.exit(f"check_decomposed: {text!r} has no decomposed form")
    results = []
    for form in forms:
        with tempfile.TemporaryDirectory(prefix="morsenotes-decomposed-") as folder:
            results.append(run(program, folder, form, outputs))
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
