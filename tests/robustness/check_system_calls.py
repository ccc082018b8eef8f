#!/usr/bin/env python3
"""Runs the program under strace and checks its read and write calls on
vstup.txt, vystup.rtf and the console, in their order, sizes and bytes,
against a model of the program's channels worked out here:

- vstup.txt is read 128 bytes at a time, each read made where the reader
  first looks at a byte that the reads so far have not delivered, until a
  read returns 0 or a byte 26 ends the data;
- a disk file or a pipe is written 128 bytes at a time: a text statement
  (the header, a note string) writes the buffer out the moment it is full,
  a character statement ("/", "+", "*", "}", a decoded character) before
  the next byte is put; the rest is written at the close;
- a character device is written at the end of every statement that holds
  any bytes.

Each input runs with vstup.txt as a disk file and as a pipe that holds the
whole input before the start, each with vystup.rtf as a disk file, a FIFO
and a link to /dev/null. Exit status 77: this machine forbids ptrace."""

import argparse
import errno
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
from morse_rules import MORSE, NoteGenerator  # noqa: E402  (the tests' own rules)

BUFFER_SIZE = 128
END_OF_DATA = 26
RUN_LIMIT_SECONDS = 60
SKIPPED = 77

INPUT_NAME = "vstup.txt"
OUTPUT_NAME = "vystup.rtf"
STDIN = "stdin"
STDOUT = "stdout"
HEADER = b"{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96"
PROMPT = (b'Chces-li prekladat z textu do morzeovky, napis "DO M" a enter. '
          b'V opacnem pripade napis "Z M" a enter\r\n')
TO_NOTES_ANSWER = b"DO M\n"
TO_TEXT_ANSWER = b"Z M\n"
BYTE_ORDER_MARK = b"\xef\xbb\xbf"

LETTER_OF_CODE = {code: letter.lower() for letter, code in MORSE.items()}
# The letters with diacritics from U+00C0 to U+017F are sent as their base
# letter; the inputs here use only ones that decompose into it.
FIRST_FOLDED, LAST_FOLDED = 0x00C0, 0x017F
LAYOUT = b" \t\r\n"

TEXT, CHAR = "text", "char"


# ---------------------------------------------------------------- the model

def data_end(data):
    """Where the data ends for the program: at its first byte 26."""
    return data.index(END_OF_DATA) if END_OF_DATA in data else len(data)


def first_word_byte(data):
    return len(BYTE_ORDER_MARK) if data.startswith(BYTE_ORDER_MARK) else 0


def rtf_unicode(character):
    units = character.encode("utf-16-be")
    escaped = ""
    for k in range(0, len(units), 2):
        unit = int.from_bytes(units[k:k + 2], "big")
        escaped += f"\\u{unit - 0x10000 if unit >= 0x8000 else unit}?"
    return escaped.encode()


def folded_letter(character):
    if FIRST_FOLDED <= ord(character) <= LAST_FOLDED:
        base = unicodedata.normalize("NFD", character)[0]
        if base.isascii() and base.isalpha():
            return base.upper()
    return None


def note_string(character, generator):
    """The note string that one character of the text becomes."""
    letter = character.upper() if character.isascii() else folded_letter(character)
    if letter is not None and letter in MORSE:
        return "".join(generator.note(sign) for sign in MORSE[letter]).encode()
    if character == ".":
        return b""
    if character == "-":
        return generator.note("-").encode()
    if not character.isascii():
        return rtf_unicode(character)
    if character in "\\{}":
        return b"\\" + character.encode()
    return character.encode()


def text_words(data):
    """Each word of the text as (its characters, the index of the byte that
    ends it: its blank, or the end of the data)."""
    end = data_end(data)
    words = []
    position = first_word_byte(data)
    while position < end:
        if data[position] == ord(" "):
            position += 1
            continue
        blank = data.find(b" ", position, end)
        stop = end if blank < 0 else blank
        words.append((data[position:stop].decode("utf-8"), stop))
        position = stop + 1
    return words


def notes_statements(data):
    """The write statements of text to notes after the "+", each as (kind,
    bytes, the input index that the reader has looked at before it)."""
    generator = NoteGenerator()
    statements = []
    for characters, stop in text_words(data):
        for character in characters:
            statements.append((TEXT, note_string(character, generator), stop))
            statements.append((CHAR, b"/", stop))
        statements.append((CHAR, b"/", stop))
    end = data_end(data)
    return statements + [(CHAR, b"*", end), (CHAR, b"}", end)]


SENTENCE_MARK = "@"


def morse_token(signs):
    """What one token's bytes (without layout) decode to."""
    if signs == SENTENCE_MARK:
        return SENTENCE_MARK
    return LETTER_OF_CODE.get(signs, "?")


def morse_words(data):
    """Each word of the Morse text as (its decoded tokens, the index of the
    byte that ends it: its second "/", or the end of the data)."""
    end = data_end(data)
    words = []
    position = first_word_byte(data)
    while position < end:
        tokens = []
        signs = ""
        while position < end:
            byte = data[position]
            position += 1
            if byte == ord("/"):
                if not signs:
                    break
                tokens.append(morse_token(signs))
                signs = ""
            elif byte not in LAYOUT:
                signs += chr(byte)
        else:
            assert not signs, "the inputs here never end inside a letter"
            if tokens:
                words.append((tokens, end))
            return words
        words.append((tokens or [SENTENCE_MARK], position - 1))
    return words


def text_statements(data):
    """The write statements of Morse to text after the "+"."""
    statements = []
    capital = True
    for tokens, stop in morse_words(data):
        for place, token in enumerate(tokens):
            if token == SENTENCE_MARK:
                character = "."
                capital = True
            elif place == 0 and capital and token.isalpha():
                character = token.upper()
                capital = False
            else:
                character = token
            statements.append((CHAR, character.encode(), stop))
        statements.append((CHAR, b" ", stop))
    return statements + [(CHAR, b"}", data_end(data))]


def statements_of(mode, data):
    return notes_statements(data) if mode == "notes" else text_statements(data)


class Channel:
    """A written channel: its calls go into the shared list of calls."""

    def __init__(self, name, device, calls):
        self.name = name
        self.device = device
        self.calls = calls
        self.held = b""

    def write_out(self):
        if self.held:
            self.calls.append(("write", self.name, self.held))
            self.held = b""

    def put(self, kind, data):
        for byte in data:
            if len(self.held) == BUFFER_SIZE:
                self.write_out()
            self.held += bytes([byte])
            if kind == TEXT and len(self.held) == BUFFER_SIZE:
                self.write_out()
        if self.device:
            self.write_out()


class InputReads:
    """The reads of vstup.txt, made as the reader looks at its bytes."""

    def __init__(self, data, calls):
        self.data = data
        self.calls = calls
        self.delivered = 0
        self.ended = False

    def look_at(self, index):
        while not self.ended and self.delivered <= index:
            count = min(BUFFER_SIZE, len(self.data) - self.delivered)
            self.calls.append(("read", INPUT_NAME, BUFFER_SIZE, count))
            self.delivered += count
            self.ended = count == 0


def expected_calls(mode, data, output_device):
    """The calls of a whole run, in their order."""
    calls = []
    output = Channel(OUTPUT_NAME, output_device, calls)
    console = Channel(STDOUT, False, calls)
    output.put(TEXT, HEADER)
    output.put(CHAR, b"+")
    console.put(TEXT, PROMPT)
    answer = TO_NOTES_ANSWER if mode == "notes" else TO_TEXT_ANSWER
    calls.append(("read", STDIN, BUFFER_SIZE, len(answer)))
    reads = InputReads(data, calls)
    # The byte-order mark is looked for before the first word.
    reads.look_at(0)
    for kind, text, looked_at in statements_of(mode, data):
        reads.look_at(looked_at)
        output.put(kind, text)
    output.write_out()
    console.write_out()
    return calls


def output_bytes(mode, data):
    return HEADER + b"+" + b"".join(text for _, text, _ in statements_of(mode, data))


def describe(call):
    if call[0] == "read":
        return f"read({call[1]}, {call[2]}) = {call[3]}"
    return f"write({call[1]}, {call[2]!r}) = {len(call[2])}"


# ------------------------------------------------------------- the inputs
#
# Blanks between words are skipped in both modes, so they move a word to
# any place of the input without changing what is written.

def blanks_up_to(data, length):
    assert len(data) <= length
    return data + b" " * (length - len(data))


def deferred_write_meets_read(calls):
    """True where a full buffer, written before the next byte, is written
    right after a read: where writing it out at once would change the
    order."""
    return any(
        call[0] == "write" and call[1] == OUTPUT_NAME and len(call[2]) == BUFFER_SIZE
        and before[0] == "read" and before[1] == INPUT_NAME
        for before, call in zip(calls, calls[1:]))


def random_text_words(generator, count):
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    words = []
    for _ in range(count):
        word = "".join(generator.choice(alphabet) for _ in range(generator.randint(1, 12)))
        if generator.random() < 0.2:
            word += generator.choice(".,-!?")
        words.append(word)
    return words


def joined_with_layout(generator, words, line_break):
    text = ""
    for word in words:
        text += word
        choice = generator.random()
        text += line_break if choice < 0.1 else "   " if choice < 0.2 else " "
    return text.encode()


def full_stop_padding(missing):
    """Words of full stops whose notes are `missing` bytes long (a word of
    n stops gives n + 1 bytes); no word comes near the length limit."""
    words = []
    while missing:
        if missing < 2:
            missing += BUFFER_SIZE
        stops = min(40, missing - 1)
        if missing - (stops + 1) == 1:
            stops -= 1
        words.append(b"." * stops + b" ")
        missing -= stops + 1
    return words


def text_with_exact_fills():
    """Words padded so that the output buffer is exactly full after a
    word's last "/" while the next word needs a new read, after a note
    string inside a word, and after the last word before the "*"."""
    text = b""

    def pad_to_full(ahead):
        """Pads so that the buffer is full `ahead` bytes into the next word."""
        nonlocal text
        through_last_word = len(output_bytes("notes", text)) - len(b"*}")
        text += b"".join(full_stop_padding(-(through_last_word + ahead) % BUFFER_SIZE))

    pad_to_full(0)
    text = blanks_up_to(text, len(text) - len(text) % BUFFER_SIZE + BUFFER_SIZE + 5)
    text += b"paris morse "
    # "T" is one dash: full after the "T" of "TE", before its "/".
    pad_to_full(1)
    text += b"TE paris "
    pad_to_full(0)
    text = text.rstrip(b" ")
    assert deferred_write_meets_read(expected_calls("notes", text, False))
    return text


def text_across_input_blocks():
    """UTF-8 letters and characters that pass through, after a byte-order
    mark and over CR LF lines; a letter of two bytes and a character of
    three split by the end of an input block, and a word whose blank is
    the last byte of one."""
    sentence = "Příliš žluťoučký kůň úpěl ďábelské ódy\r\n5€ a\\b {x} 😀 Æ×, ĎÓDŽ.\r\n"
    data = blanks_up_to(BYTE_ORDER_MARK + sentence.encode(), BUFFER_SIZE - 1)
    data = blanks_up_to(data + "čau 12€ ok".encode(), 2 * BUFFER_SIZE - 2)
    data = blanks_up_to(data + "€uro".encode(), 3 * BUFFER_SIZE - len(b"ok "))
    data += b"ok " + sentence.encode()
    assert data[BUFFER_SIZE - 1:BUFFER_SIZE + 1] == "č".encode()
    assert data[2 * BUFFER_SIZE - 2:2 * BUFFER_SIZE + 1] == "€".encode()
    assert data[3 * BUFFER_SIZE - 1] == ord(" ")
    return data


def random_morse(generator, words, line_break):
    text = ""
    for _ in range(words):
        for _ in range(generator.randint(1, 8)):
            text += generator.choice(list(MORSE.values()) + ["......", ".-.-.-"]) + "/"
            if generator.random() < 0.1:
                text += line_break
        text += "/"
        choice = generator.random()
        if choice < 0.1:
            text += "/"
        elif choice < 0.15:
            text += "@/"
        if generator.random() < 0.2:
            text += line_break if generator.random() < 0.5 else "  \t"
    return text.encode()


def morse_code_of(text):
    return ("/".join(MORSE[letter] for letter in text.upper()) + "//").encode()


def morse_with_exact_fills():
    """Morse padded so that the output buffer is exactly full after a
    word's blank while the next word needs a new read, and at the end; a
    word's second "/" is the last byte of an input block."""
    data = b""

    def pad_to_full():
        """Pads with words of one to five letters, each giving its letters
        and a blank, until the buffer is full after a word's blank."""
        nonlocal data
        while missing := -(len(output_bytes("text", data)) - len(b"}")) % BUFFER_SIZE:
            length = min(5, missing - 1) if missing >= 2 else 5
            if missing - (length + 1) == 1:
                length = length - 1 if length > 1 else length + 1
            data += morse_code_of("paris"[:length]) + b"\n"

    pad_to_full()
    data = blanks_up_to(data, len(data) - len(data) % BUFFER_SIZE + BUFFER_SIZE + 3)
    data += morse_code_of("next")
    last_word = morse_code_of("e")
    data = blanks_up_to(data, len(data) - len(data) % BUFFER_SIZE + 2 * BUFFER_SIZE - len(last_word))
    data += last_word
    assert len(data) % BUFFER_SIZE == 0
    pad_to_full()
    assert deferred_write_meets_read(expected_calls("text", data, False))
    return data


def cases():
    generator = random.Random(20261224)
    few_kib_text = joined_with_layout(generator, random_text_words(generator, 700), "\r\n")
    few_kib_morse = random_morse(generator, 300, "\n")
    unread = b"unread " * 40
    return [
        ("notes, a short text", "notes", b"SOS 1"),
        ("notes, several KiB over CR LF lines", "notes", few_kib_text),
        ("notes, buffer exactly full at a word's end and inside a word", "notes",
         text_with_exact_fills()),
        # Each word's notes are longer than the buffer.
        ("notes, long words' notes across write-outs", "notes",
         b"abcdefghijklmnopqrstuvwxyz0123456789 " * 6 + b"x"),
        ("notes, UTF-8 letters and passed-through characters", "notes",
         text_across_input_blocks()),
        ("notes, a byte 26 ends the data", "notes", b"AB C" + bytes([END_OF_DATA]) + unread),
        ("notes, an empty input", "notes", b""),
        ("text, a short Morse text", "text", b"...././.-../.-../---///.--/---/.-./.-../-..//"),
        ("text, several KiB of Morse over lines", "text", few_kib_morse),
        ("text, Morse over CR LF lines with layout inside letters", "text",
         random_morse(generator, 60, "\r\n").replace(b"-", b"- ", 40)),
        ("text, buffer exactly full at a word's end", "text", morse_with_exact_fills()),
        ("text, input ends right after a letter's /", "text", b".-/-.../"),
        ("text, a byte 26 ends the data", "text",
         b"...//---//" + bytes([END_OF_DATA]) + b"...//" * 60),
    ]


def check_model():
    """The model against examples worked out by hand."""
    assert output_bytes("notes", b"SOS 1") == HEADER + b"+ddm/FFK/geg//aDADM//*}"
    assert output_bytes("text", b"...././.-../.-../---///.--/---/.-./.-../-..//") == (
        HEADER + b"+Hello . World }")
    assert text_words(b"a  b\r\nc") == [("a", 1), ("b\r\nc", 7)]
    assert note_string("č", NoteGenerator()) == note_string("C", NoteGenerator())
    assert note_string("€", NoteGenerator()) == b"\\u8364?"
    assert note_string("😀", NoteGenerator()) == b"\\u-10179?\\u-8704?"
    assert note_string("\\", NoteGenerator()) == b"\\\\"
    assert note_string(".", NoteGenerator()) == b""


# ---------------------------------------------------------------- the runs

CALL_LINE = re.compile(r'^\d+ +(openat|read|write)\((.*)\) += (-?\d+)(?: .*)?$')
STRING = re.compile(r'"((?:\\x[0-9a-f]{2})*)"')


def decoded(escaped):
    return bytes(int(escaped[k + 2:k + 4], 16) for k in range(0, len(escaped), 4))


def traced_calls(log):
    """The reads and writes on the named files and the console, in order;
    openat tells which descriptor names which file."""
    names = {0: STDIN, 1: STDOUT}
    calls = []
    for line in log.splitlines():
        if "unfinished" in line or "resumed" in line:
            raise AssertionError(f"a call was split in the trace: {line}")
        match = CALL_LINE.match(line)
        if not match:
            continue
        call, arguments, result = match.group(1), match.group(2), int(match.group(3))
        if call == "openat":
            if result >= 0:
                names[result] = decoded(STRING.search(arguments).group(1)).decode()
            continue
        descriptor = int(arguments.split(",", 1)[0])
        name = names.get(descriptor)
        if name not in (INPUT_NAME, OUTPUT_NAME, STDIN, STDOUT):
            continue
        data = decoded(STRING.search(arguments).group(1))
        size = int(arguments.rsplit(",", 1)[1])
        if call == "read":
            calls.append(("read", name, size, result))
        else:
            assert result == size == len(data), line
            calls.append(("write", name, data))
    return calls


class FifoReader(threading.Thread):
    """Takes all that the program writes into a FIFO."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.data = b""

    def run(self):
        with open(self.path, "rb") as fifo:
            self.data = fifo.read()

    def finish(self):
        # Where the program never opened it, a writer of our own lets the
        # thread go; such a writer can open only once the thread waits in
        # its own opening.
        while self.is_alive():
            try:
                os.close(os.open(self.path, os.O_WRONLY | os.O_NONBLOCK))
                break
            except OSError as error:
                if error.errno != errno.ENXIO:
                    raise
                self.join(0.01)
        self.join(RUN_LIMIT_SECONDS)


def prepare_input(folder, kind, data):
    """vstup.txt as a disk file, or a link to a pipe that already holds the
    whole input and has no writer left; the descriptor to pass on."""
    path = os.path.join(folder, INPUT_NAME)
    if kind == "file":
        with open(path, "wb") as file:
            file.write(data)
        return None
    reading, writing = os.pipe()
    os.set_blocking(writing, False)
    try:
        written = os.write(writing, data) if data else 0
    except BlockingIOError:
        written = 0
    os.close(writing)
    if written != len(data):
        os.close(reading)
        raise RuntimeError(f"a pipe here holds only {written} of the input's {len(data)} bytes")
    os.symlink(f"/proc/self/fd/{reading}", path)
    return reading


def prepare_output(folder, kind):
    path = os.path.join(folder, OUTPUT_NAME)
    if kind == "device":
        os.symlink("/dev/null", path)
    elif kind == "fifo":
        os.mkfifo(path)
        reader = FifoReader(path)
        reader.start()
        return reader
    return None


def run_traced(program, mode, data, input_kind, output_kind):
    folder = tempfile.mkdtemp(prefix="morsenotes-calls-")
    try:
        passed = prepare_input(folder, input_kind, data)
        reader = prepare_output(folder, output_kind)
        log_path = os.path.join(folder, "calls.strace")
        answer = TO_NOTES_ANSWER if mode == "notes" else TO_TEXT_ANSWER
        try:
            run = subprocess.run(
                ["strace", "-f", "-qq", "-xx", "-s", "4096", "-e", "trace=openat,read,write",
                 "-o", log_path, program],
                cwd=folder, input=answer, capture_output=True, timeout=RUN_LIMIT_SECONDS,
                pass_fds=() if passed is None else (passed,))
        finally:
            if passed is not None:
                os.close(passed)
            if reader is not None:
                reader.finish()
        with open(log_path, encoding="ascii") as log:
            trace = log.read()
        if output_kind == "file":
            with open(os.path.join(folder, OUTPUT_NAME), "rb") as file:
                written = file.read()
        elif output_kind == "fifo":
            written = reader.data
        else:
            written = None
        return run, trace, written
    finally:
        shutil.rmtree(folder)


def check_run(program, name, mode, data, input_kind, output_kind):
    """The failures of one run, as lines; none when it is as the model says."""
    run, trace, written = run_traced(program, mode, data, input_kind, output_kind)
    label = f"{name} (input {input_kind}, output {output_kind})"
    failures = []
    if run.returncode != 0 or run.stderr:
        failures.append(f"{label}: status {run.returncode}, stderr {run.stderr!r}")
    if run.stdout != PROMPT:
        failures.append(f"{label}: console {run.stdout!r}")
    expected_output = output_bytes(mode, data)
    if written is not None and written != expected_output:
        failures.append(f"{label}: vystup.rtf differs from the model")
    expected = expected_calls(mode, data, output_kind == "device")
    actual = traced_calls(trace)
    if actual != expected:
        place = next((k for k, (a, b) in enumerate(zip(actual, expected)) if a != b),
                     min(len(actual), len(expected)))
        failures.append(f"{label}: call {place + 1} of {len(expected)} differs")
        for k in range(max(0, place - 2), min(place + 3, max(len(actual), len(expected)))):
            got = describe(actual[k]) if k < len(actual) else "(none)"
            wanted = describe(expected[k]) if k < len(expected) else "(none)"
            failures.append(f"    {k + 1}: traced {got}\n       model  {wanted}")
    return failures


def ptrace_allowed():
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True)
    return probe.returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    if shutil.which("strace") is None:
        print("strace is missing: tools/install-deps test installs it", file=sys.stderr)
        return 1
    if not ptrace_allowed():
        print("ptrace is not allowed here; skipped", file=sys.stderr)
        return SKIPPED
    check_model()
    failures = []
    runs = 0
    for name, mode, data in cases():
        for input_kind in ("file", "pipe"):
            for output_kind in ("file", "fifo", "device"):
                failures += check_run(program, name, mode, data, input_kind, output_kind)
                runs += 1
    for line in failures:
        print(line)
    verdict = "some differ from the model" if failures else "all as the model says"
    print(f"{runs} runs: {verdict}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
