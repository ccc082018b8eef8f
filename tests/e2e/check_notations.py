#!/usr/bin/env python3
"""Round trips of every notation with every alphabet: each text goes to
notes with its key written in the notation, and the key back to text, read
in the notation recognised and in the one given, and once more with its
dots and dashes written as copied text writes them. The keys and the notes
are the tests' own model's (tests/model); the texts that come back are
written down by hand. Then the limits of a word in each notation.

    check_notations.py --program PROGRAM
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model"))
from morse_rules import (ALPHABETS, DASH_NOTES, DOT_NOTES, ITU_SIGNS, NOTATIONS,  # noqa: E402
                         PROSIGNS, NoteGenerator, key_of, word_tokens)

ALL_LETTERS = "abcdefghijklmnopqrstuvwxyz"
ITU_TEXT = " ".join(ITU_SIGNS)
PROSIGN_TEXT = " ".join(PROSIGNS)

# (alphabets, text, the text that comes back); the alphabets' names, or
# "all".
ROUND_TRIPS = [
    ("all", "SOS 73 Meet at the old oak", "Sos 73 meet at the old oak"),
    ("all", ALL_LETTERS.upper() + " 0123456789", "Abcdefghijklmnopqrstuvwxyz 0123456789"),
    ("basic", "Ahoj. Jak se mas. Dobre", "Ahoj. Jak se mas. Dobre"),
    ("basic", "Konec.", "Konec."),
    ("basic", "a, b? <SK> 1.5", "A? b? ?sk? 1 5"),
    ("basic", "prvni radek.\ndruhy. radek\ntreti", "Prvni radek. Druhy. Radek treti"),
    ("itu czech", ITU_TEXT, ITU_TEXT),
    ("itu czech", PROSIGN_TEXT, "<AA> + & <BK> = <CL> <CT> <DO> <HH> ( <SK> <SN> <SOS>"),
    ("itu czech", "<sk> <Sos> <XY> a<b", "<SK> <SOS> ?xy? a?b"),
    ("itu czech", "N 49\u00b0 12.345 E 016\u00b0 34.567", "N 49? 12.345 e 016? 34.567"),
    ("itu czech", "Meet at the old oak. Bring a torch, 2 ropes!",
     "Meet at the old oak. Bring a torch, 2 ropes!"),
    ("itu czech", '"Ahoj," rekl. (ano) ne', '"Ahoj," rekl. (Ano) ne'),
    ("itu", "chata CHATA Chata", "Chata chata chata"),
    ("czech", "chata CHATA Chata", "Chata chata chata"),
    ("czech", "Ahoj. Chata je CH. Ch", "Ahoj. Chata je ch. Ch"),
    ("czech", "Chrudim, Chocen; mech!", "Chrudim, chocen; mech!"),
    ("itu czech", "<SOS>" * 48, "<SOS>" * 48),
    ("czech", "ch" * 48, "Ch" + "ch" * 47),
]

# How copied text writes the dots and the dashes, a pair for each trip.
COPIED_SIGNS = [("\u00b7", "\u2212"), ("\u2022", "\u2013"), ("\u2219", "\u2014"), (".", "_")]


def run(program, folder, arguments, text):
    with open(os.path.join(folder, "vstup.txt"), "wb") as entry:
        entry.write(text.encode("utf-8"))
    done = subprocess.run([program] + arguments, cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60, check=False)
    return done


def read_file(folder, name):
    with open(os.path.join(folder, name), "rb") as entry:
        return entry.read().decode("utf-8")


def notes_of_rtf(rtf):
    """The note letters of a document, its escapes and frame left out."""
    body = rtf[rtf.index("\\fs96") + len("\\fs96"):]
    body = re.sub(r"\\u-?\d+\?|\\'[0-9a-f]{2}|\\[\\{}]", "", body)
    return "".join(letter for letter in body if letter in DOT_NOTES + DASH_NOTES)


def model_notes(text, alphabet):
    generator = NoteGenerator()
    notes = ""
    for word in text.split():
        for token in word_tokens(word, alphabet):
            if token and set(token) <= set(".-"):
                notes += "".join(generator.note(sign) for sign in token)
    return notes


def round_trip(program, folder, alphabet, notation, text, back, number):
    problems = []
    name = f"{notation} {alphabet} {text[:30]!r}"
    done = run(program, folder, ["--to-notes", "--morse=klic.txt", f"--notation={notation}",
                                 f"--alphabet={alphabet}"], text)
    if done.returncode != 0:
        return [f"{name}: to notes gave {done.returncode}: {done.stderr!r}"]
    key = read_file(folder, "klic.txt")
    if key != key_of(text, notation, alphabet):
        problems.append(f"{name}: the key is {key!r}, not {key_of(text, notation, alphabet)!r}")
    if notes_of_rtf(read_file(folder, "vystup.rtf")) != model_notes(text, alphabet):
        problems.append(f"{name}: the notes are not the key's")
    dot, dash = COPIED_SIGNS[number % len(COPIED_SIGNS)]
    copied = "".join(dot if sign == "." else dash if sign == "-" else sign for sign in key)
    for given, morse in (([], key), ([f"--notation={notation}"], key), ([], copied)):
        done = run(program, folder, ["--to-text", "--plain", "-o", "-", f"--alphabet={alphabet}"]
                   + given, morse)
        if done.returncode != 0 or done.stdout.decode("utf-8") != back + "\n":
            problems.append(f"{name}: {morse[:40]!r} {given} comes back as {done.stdout!r} "
                            f"{done.stderr!r}")
    return problems


def limits(program, folder):
    """A word of 49 characters, a prosign or CH one of them, is refused on
    the way to notes; a Morse word of 49 letters in every notation."""
    problems = []
    for alphabet, word in (("itu", "<SOS>" * 49), ("czech", "ch" * 49), ("basic", "e" * 49)):
        done = run(program, folder, ["--to-notes", "--morse=klic.txt", f"--alphabet={alphabet}"],
                   "Meet\n" + word)
        if done.returncode != 1 or done.stderr != (b"morsenotes: vstup.txt: line 2: a word of "
                                                   b"more than 48 characters\n"):
            problems.append(f"{alphabet} word of 49: {done.returncode} {done.stderr!r}")
    for notation in NOTATIONS:
        for alphabet, word in (("itu", "<SOS>" * 49), ("czech", "ch" * 49)):
            key = key_of("oak " + word, notation, alphabet)
            done = run(program, folder, ["--to-text", "--plain", f"--alphabet={alphabet}"], key)
            line = 1 if notation != "lines" else 4 + 49
            expected = (f"morsenotes: vstup.txt: line {line}: a Morse word of more than 48 "
                        "letters\n").encode()
            if done.returncode != 1 or done.stderr != expected:
                problems.append(f"{notation} {alphabet} Morse word of 49: {done.returncode} "
                                f"{done.stderr!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    problems = []
    trips = 0
    with tempfile.TemporaryDirectory(prefix="morsenotes-notations-") as folder:
        for alphabets, text, back in ROUND_TRIPS:
            for alphabet in ALPHABETS if alphabets == "all" else alphabets.split():
                for notation in NOTATIONS:
                    problems += round_trip(program, folder, alphabet, notation, text, back, trips)
                    trips += 1
        problems += limits(program, folder)
    for problem in problems:
        print("check_notations: " + problem)
    print(f"check_notations: {trips} round trips, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
