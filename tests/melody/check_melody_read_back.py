#!/usr/bin/python3
"""The melody read back: the program's own MIDI file and MusicXML score of a
text, and with --musescore those of MuseScore's re-export of the score, read
back to the text that the key gives; --check agrees with each of our own,
and names the first note of a file that was changed.

    check_melody_read_back.py --program PROGRAM [--musescore MSCORE]

The texts are those of the rule table's text-to-notes cases and random ones.
A text whose key stops the run stops it from the melody too; a text of
copied dots and dashes is left out (its key reads them as signs), and so is
a text that is no UTF-8 from the score (its words are characters). Debian's mido, of the system's
Python, changes the MIDI files.
"""

import argparse
import ast
import os
import random
import re
import subprocess
import sys
import tempfile

import mido

HERE = os.path.dirname(os.path.abspath(__file__))
RULE_TABLE = os.path.join(HERE, "..", "rules", "conversions.txt")

RANDOM_TEXTS = 200
# The characters of the random words: letters and digits in both cases,
# Czech letters, what passes through, and full stops; the words apart by
# blanks and line breaks.
WORD_CHARACTERS = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                   "\u010d\u0159\u017e\u00e1\u016f" ",?!:;'()+=@" "..")
GAPS = [" ", " ", " ", "  ", "\n", ". "]


def rule_table_texts():
    """The texts of the table's text-to-notes cases: each vstup.txt before a
    run that answers "DO M"."""
    texts = []
    text = None
    with open(RULE_TABLE, encoding="utf-8") as table:
        for line in table:
            if line.startswith("### "):
                text = None
            match = re.match(r'before vstup\.txt: (".*")$', line.rstrip("\n"))
            if match:
                try:
                    text = ast.literal_eval(match.group(1)).encode("latin-1", "replace")
                except (ValueError, SyntaxError):
                    text = None
            if line.startswith('stdin: "DO M') and text is not None:
                texts.append(text)
    return texts


def random_texts(count):
    generator = random.Random(28)
    texts = []
    for _ in range(count):
        words = ["".join(generator.choice(WORD_CHARACTERS)
                         for _ in range(generator.randint(1, 12)))
                 for _ in range(generator.randint(1, 8))]
        text = words[0]
        for word in words[1:]:
            text += generator.choice(GAPS) + word
        texts.append(text.encode("utf-8"))
    return texts


# The dots and dashes of copied text: the key reads them as signs, where the
# melody has them as the characters that passed through.
COPIED_SIGNS = [sign.encode("utf-8") for sign in "_\u00b7\u2022\u2219\u2212\u2013\u2014"]


def valid_utf8(text):
    """The score's words are characters: a byte of no character has none."""
    try:
        text.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


class Program:
    def __init__(self, path, folder, timeout=60):
        self.path = path
        self.folder = folder
        self.timeout = timeout

    def run(self, *arguments):
        done = subprocess.run([self.path, *arguments], cwd=self.folder, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=self.timeout, check=False)
        return done.returncode, done.stdout, done.stderr

    def path_of(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as written:
            written.write(data)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as read:
            return read.read()

    def text_of(self, name, *options):
        status, stdout, stderr = self.run("--to-text", "--plain", "-i", name, *options)
        if status != 0:
            return None, stderr.decode("utf-8", "replace").strip()
        return stdout, ""


def without_words(key):
    """The key as a MIDI file without its words reads: each character that
    passed through an empty bar, a "/" of its own."""
    tokens = key.split(b"/")
    return b"/".join(b"" if re.search(rb"[^.\-\n]", token) else token for token in tokens)


def musescore_export(musescore, folder, score, name):
    target = os.path.join(folder, name)
    done = subprocess.run([musescore, "-o", target, score], capture_output=True,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), timeout=120,
                          check=False)
    return target if done.returncode == 0 and os.path.exists(target) else None


def check_round_trips(program, texts, musescore):
    problems = []
    for number, text in enumerate(texts):
        program.write("vstup.txt", text)
        status, _, stderr = program.run("--to-notes", "-o", "noty.rtf", "--midi=noty.mid",
                                        "--musicxml=noty.musicxml", "--morse=klic.txt")
        if status != 0:
            continue
        if any(sign in text for sign in COPIED_SIGNS):
            continue
        expected, failure = program.text_of("klic.txt")
        files = ["noty.mid", "noty.musicxml"] if valid_utf8(text) else ["noty.mid"]
        if expected is None:
            for name in files:
                got, refusal = program.text_of(name)
                if got is not None or not refusal.startswith(f"morsenotes: {name}: bar "):
                    problems.append(f"text {text!r}: the key stops with {failure!r}, "
                                    f"{name} reads {got!r} {refusal!r}")
            continue
        for name in files:
            got, failure = program.text_of(name)
            if got != expected:
                problems.append(f"text {text!r}: {name} read {got!r} {failure}, "
                                f"the key {expected!r}")
            status, _, stderr = program.run("--to-text", "--plain", "--check", "-i", name)
            if status != 0 or stderr:
                problems.append(f"text {text!r}: --check of {name}: {stderr!r}")
        if musescore and number % 10 == 0:
            problems += check_musescore(program, text, expected, musescore)
    return problems


def check_musescore(program, text, expected, musescore):
    problems = []
    score = os.path.join(program.folder, "noty.musicxml")
    for name in ("again.musicxml", "again.mxl", "again.mid"):
        exported = musescore_export(musescore, program.folder, score, name)
        if exported is None:
            problems.append(f"text {text!r}: MuseScore wrote no {name}")
            continue
        want = expected
        got, failure = program.text_of(name)
        if name.endswith(".mid"):
            program.write("bez_slov.txt", without_words(program.read("klic.txt")))
            want, _ = program.text_of("bez_slov.txt")
            # Its track ends with the last note: the empty bars after it,
            # the last sentence marks, are gone.
            want = re.sub(rb"[. ]*\n$", b"\n", want or b"")
            got = re.sub(rb"[. ]*\n$", b"\n", got) if got is not None else None
        if got != want:
            problems.append(f"text {text!r}: MuseScore's {name} read {got!r} {failure}, "
                            f"expected {want!r}")
    return problems


def midi_with_key_changed(path, old, new, occurrence):
    """The file with the `occurrence`-th note of key `old` (from 0) made `new`."""
    midi = mido.MidiFile(path)
    seen = -1
    for track in midi.tracks:
        sounding = False
        for k, message in enumerate(track):
            if message.type == "note_on" and message.velocity > 0 and message.note == old:
                seen += 1
                sounding = seen == occurrence
                if sounding:
                    track[k] = message.copy(note=new)
            elif message.type in ("note_off", "note_on") and message.note == old and sounding:
                track[k] = message.copy(note=new)
                sounding = False
    return midi


def midi_without_note(path, index):
    """The file with its `index`-th note (from 0) taken out, its time left to
    the next event, so that the bars stay."""
    midi = mido.MidiFile(path)
    for track in midi.tracks:
        seen = -1
        removing = None
        kept = []
        carried = 0
        for message in track:
            drop = False
            if message.type == "note_on" and message.velocity > 0:
                seen += 1
                if seen == index:
                    removing = message.note
                    drop = True
            elif (message.type in ("note_off", "note_on") and removing is not None
                  and message.note == removing):
                removing = None
                drop = True
            if drop:
                carried += message.time
            else:
                kept.append(message.copy(time=message.time + carried))
                carried = 0
        track[:] = kept
    return midi


def check_changed_files(program):
    """ "Tom": T is D4, o D4 E5 F4, m F4 C5 by the first draws of the notes."""
    problems = []
    program.write("vstup.txt", b"Tom")
    program.run("--to-notes", "-o", "noty.rtf", "--midi=noty.mid", "--musicxml=noty.musicxml")
    midi_path = os.path.join(program.folder, "noty.mid")
    changed = [
        ("a pitch changed in the MIDI file", "zmena.mid",
         lambda: midi_with_key_changed(midi_path, 62, 64, 0).save(
             os.path.join(program.folder, "zmena.mid")),
         "bar 1, note 1: E4 where the text gives D4"),
        ("a note taken out of the MIDI file", "bez.mid",
         lambda: midi_without_note(midi_path, 2).save(os.path.join(program.folder, "bez.mid")),
         "bar 2, note 2: F4 where the text gives E5"),
        ("a pitch changed in the score", "zmena.musicxml",
         lambda: program.write("zmena.musicxml", program.read("noty.musicxml").replace(
             b"<step>D</step>", b"<step>E</step>", 1)),
         "bar 1, note 1: E4 where the text gives D4"),
    ]
    for what, name, make, line in changed:
        make()
        status, stdout, stderr = program.run("--to-text", "--plain", "--check", "-i", name)
        want = f"morsenotes: {name}: {line}\n".encode()
        if status != 1 or stderr != want or stdout:
            problems.append(f"{what}: status {status}, stderr {stderr!r}, expected {want!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--musescore")
    arguments = parser.parse_args()
    texts = rule_table_texts() + random_texts(RANDOM_TEXTS)
    with tempfile.TemporaryDirectory(prefix="morsenotes-read-back-") as folder:
        program = Program(os.path.abspath(arguments.program), folder)
        problems = check_round_trips(program, texts, arguments.musescore)
        problems += check_changed_files(program)
    for problem in problems:
        print(problem)
    print(f"{len(texts)} texts read back, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
