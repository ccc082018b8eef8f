#!/usr/bin/env python3
"""Runs the built program on the shipped examples as a newcomer would: each
copied to "vstup.txt" in a new folder. The text must convert to notes, and
its Morse version must decode back to the same letters and digits, in the
same order; the decoder capitalises only after a sentence mark, so letters
are compared without case.

Usage: check_examples.py PROGRAM EXAMPLES_FOLDER"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FRAME = re.compile(rb"^\{\\rtf1\\ansi\{\\fonttbl\\f0\\fmodern noty;\}\\f0\\fs96\+(.*)\}$", re.S)


def convert(program, example, answer):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copyfile(example, os.path.join(folder, "vstup.txt"))
        run = subprocess.run([program], cwd=folder, input=answer, capture_output=True, timeout=60)
        if run.returncode != 0:
            sys.exit(f"{os.path.basename(example)} with {answer!r}: status {run.returncode}, "
                     f"output {run.stdout!r}")
        with open(os.path.join(folder, "vystup.rtf"), "rb") as output:
            body = FRAME.match(output.read())
    if not body:
        sys.exit(f"{os.path.basename(example)} with {answer!r}: no RTF frame")
    return body.group(1)


def letters_and_digits(text):
    return re.sub(rb"[^A-Z0-9]", b"", text.upper())


def main():
    program, examples = os.path.abspath(sys.argv[1]), sys.argv[2]
    text_example = os.path.join(examples, "vstup.txt")
    with open(text_example, "rb") as text_file:
        text = text_file.read()

    notes = convert(program, text_example, b"DO M\n")
    if not notes.endswith(b"*"):
        sys.exit("the text example's notes do not end with the final bar")

    decoded = convert(program, os.path.join(examples, "vstup-morse.txt"), b"Z M\n")
    if letters_and_digits(decoded) != letters_and_digits(text):
        sys.exit(f"vstup-morse.txt decodes to {decoded!r}, not to the letters of {text!r}")
    print("examples checks passed")


if __name__ == "__main__":
    main()
