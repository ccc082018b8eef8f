#!/usr/bin/env python3
"""One run of the program with every output on, each file checked by its
reader: the notes, the key and the melody worked out here from the text by
the rules (the Morse table, the note generator, a full stop's empty bar, a
passed-through character's words), not read from the program. The MIDI
file and the MusicXML score go to the readers of check_midi.py and
check_musicxml.py (MuseScore 3 too, with --musescore), the SVG picture to
rsvg-convert, the PDF document to qpdf --check and pdfinfo (A4 pages); the
key is read back by the program as Morse.

    check_whole_run.py --program "PROGRAM" [--musescore MSCORE]

PROGRAM is split as a shell would: "wine morsenotes.exe" runs the Windows
build.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
from morse_rules import MORSE, NoteGenerator  # noqa: E402  (the tests' own rules)

# Two lines, the first ended by CR LF: the RTF keeps the line break's bytes
# as characters, the key and the melody read it as a word boundary that
# starts a new line.
TEXT = b"SOS, 1.\r\na-b? Z"
TEMPO = 90
# The heading of the melody outputs: the flute, and a title of Czech letters.
INSTRUMENT = 74
TITLE = "Tajná zpráva"
HEADER = b"{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+"

# Read back as Morse, the key of this text gives its letters and digits, in
# the capitals of the sentence rule.
ROUND_TRIP_TEXT = b"Ahoj 12. Svete"
ROUND_TRIP_WORDS = b"Ahoj 12. Svete\n"


LAYOUT = b"\t\r\n"


def tokens_of(text):
    """Each word's tokens: ("code", code), ("stop",), ("through", byte) or
    ("layout", byte)."""
    words = []
    for word in text.split(b" "):
        if not word:
            continue
        tokens = []
        for byte in word.upper():
            character = chr(byte)
            if character in MORSE:
                tokens.append(("code", MORSE[character]))
            elif character == ".":
                tokens.append(("stop",))
            elif character == "-":
                tokens.append(("code", "-"))
            elif byte in LAYOUT:
                tokens.append(("layout", bytes([byte])))
            else:
                tokens.append(("through", bytes([byte])))
        words.append(tokens)
    return words


def expected_outputs(text):
    """The RTF document, the key and the melody's bars, with "line" where
    the melody breaks its line. The RTF holds every token; the key and the
    melody take a layout token as a word boundary, a run of boundaries as
    one, and a line break before the next word as a new line."""
    draws = NoteGenerator()
    body, key, bars = b"", b"", []
    word_open = line_break = False

    def end_word():
        nonlocal key, word_open
        if word_open:
            key += b"/"
            bars.append([])
        word_open = False

    for tokens in tokens_of(text):
        for token in tokens:
            if token[0] == "layout":
                body += token[1] + b"/"
                end_word()
                line_break = line_break or token[1] != b"\t"
                continue
            if line_break and bars:
                key += b"\n"
                bars.append("line")
            line_break, word_open = False, True
            if token[0] == "code":
                notes = "".join(draws.note(symbol) for symbol in token[1])
                body += notes.encode() + b"/"
                key += token[1].encode() + b"/"
                bars.append([("note", letter) for letter in notes])
            elif token[0] == "stop":
                body += b"/"
                key += b"/"
                bars.append([])
            else:
                body += token[1] + b"/"
                key += token[1] + b"/"
                bars.append([("words", token[1])])
        body += b"/"
        end_word()
    return HEADER + body + b"*}", key + b"\n", bars


def melody_description(bars):
    lines = [f"tempo {TEMPO}", f"instrument {INSTRUMENT}", f"title {TITLE.encode().hex()}"]
    for bar in bars:
        if bar == "line":
            lines.append("line")
            continue
        for kind, value in bar:
            lines.append(f"note {value}" if kind == "note" else f"words {value.hex()}")
        lines.append("bar")
    return "\n".join(lines) + "\n"


# The lines that Wine writes of its own, which are no part of the program's.
WINE_LINE = re.compile(rb"^[0-9a-f]{4}:(err|fixme|warn|trace):")


def run(command, folder, stdin=b""):
    done = subprocess.run(command, cwd=folder, input=stdin, capture_output=True, timeout=120)
    own = [line for line in done.stderr.splitlines() if not WINE_LINE.match(line)]
    if done.returncode != 0 or own:
        sys.exit(f"check_whole_run: {command} ended with {done.returncode}: {done.stderr!r}")
    return done.stdout


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as file:
        return file.read()


def check_file(folder, name, expected):
    found = read(folder, name)
    if found != expected:
        sys.exit(f"check_whole_run: {name} holds {found!r}, not {expected!r}")


def check_a4_pages(pdf):
    """pdfinfo gives every page's size in points: A4 is 595.276 by 841.89."""
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "1000", pdf], capture_output=True,
                          text=True, check=True).stdout
    sizes = [line.split(":", 1)[1].split("pts")[0].split() for line in info.splitlines()
             if line.startswith("Page") and " size:" in line]
    if not sizes or any(abs(float(size[0]) - 595.276) > 0.01 or abs(float(size[2]) - 841.89)
                        > 0.01 for size in sizes):
        sys.exit(f"check_whole_run: the PDF's pages are not all A4: {sizes}")


def check_titles(folder):
    """The title names the PDF document (pdfinfo) and the SVG picture, whose
    programs the PDF names too."""
    info = subprocess.run(["pdfinfo", os.path.join(folder, "noty.pdf")], capture_output=True,
                          text=True, check=True).stdout
    fields = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
    found = {key: fields.get(key, "").strip() for key in ("Title", "Creator", "Producer")}
    if found["Title"] != TITLE or found["Creator"] != "morsenotes" \
            or not found["Producer"].startswith("morsenotes "):
        sys.exit(f"check_whole_run: the PDF's information is {found}")
    svg = read(folder, "noty.svg").decode("utf-8")
    if f"<title>{TITLE}</title>" not in svg:
        sys.exit("check_whole_run: the SVG has no title " + TITLE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--musescore")
    args = parser.parse_args()
    program = [os.path.abspath(word) if os.path.exists(word) else word
               for word in shlex.split(args.program)]
    document, key, bars = expected_outputs(TEXT)
    with tempfile.TemporaryDirectory(prefix="morsenotes-whole-run-") as folder:
        with open(os.path.join(folder, "vstup.txt"), "wb") as text:
            text.write(TEXT)
        stdout = run(program + ["--to-notes", f"--tempo={TEMPO}", f"--instrument={INSTRUMENT}",
                                f"--title={TITLE}", "--midi=noty.mid",
                      "--musicxml=noty.musicxml", "--svg=noty.svg", "--pdf=noty.pdf",
                      "--morse=klic.txt"], folder)
        if stdout:
            sys.exit(f"check_whole_run: standard output holds {stdout!r}")
        check_file(folder, "vystup.rtf", document)
        check_file(folder, "klic.txt", key)
        description = os.path.join(folder, "melody.txt")
        with open(description, "w", encoding="ascii") as melody:
            melody.write(melody_description(bars))
        readers = [[sys.executable, os.path.join(HERE, "check_midi.py"),
                    os.path.join(folder, "noty.mid"), description],
                   [sys.executable, os.path.join(HERE, "check_musicxml.py")]
                   + (["--musescore", args.musescore] if args.musescore else [])
                   + [os.path.join(folder, "noty.musicxml"), description],
                   ["rsvg-convert", "-o", os.path.join(folder, "noty.png"),
                    os.path.join(folder, "noty.svg")],
                   ["qpdf", "--check", os.path.join(folder, "noty.pdf")]]
        for reader in readers:
            if subprocess.run(reader, check=False, stdout=subprocess.DEVNULL).returncode != 0:
                sys.exit(f"check_whole_run: {reader[:2]} refused the output")
        check_a4_pages(os.path.join(folder, "noty.pdf"))
        check_titles(folder)

        with open(os.path.join(folder, "vstup.txt"), "wb") as text:
            text.write(ROUND_TRIP_TEXT)
        run(program + ["--to-notes", "-o", "-", "--morse=klic.txt"], folder)
        words = run(program + ["--to-text", "--plain", "-i", "klic.txt"], folder)
        if words != ROUND_TRIP_WORDS:
            sys.exit(f"check_whole_run: the key read back gives {words!r}, "
                     f"not {ROUND_TRIP_WORDS!r}")
    print("every output of the run checked")


if __name__ == "__main__":
    main()
