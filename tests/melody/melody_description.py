"""A melody as the stream of events that the conversion hands its writers,
in a small text form, and what each output must hold for it, worked out from
the rules of the melody rather than from the writers.

The form, one event a line; blank lines and lines from "#" are left out:

    tempo 120     quarter notes a minute (the heading, before the events)
    instrument 74 the General MIDI program, 1 by default (heading)
    title 4869    the score's title as the hex of its UTF-8 bytes (heading)
    note d        a note letter of the font: d e f g a h k l m n, or upper case
    words 2c      a passed-through character, as the hex of its bytes
    bar           a bar line
    line          a line break of the text, after a bar line

The end of the text is the end of the melody.
"""

import codecs

NOTE_LETTERS = "defgahklmn"
MIDI_KEYS = [62, 64, 65, 67, 69, 71, 72, 74, 76, 77]
STEPS = "DEFGABCDEF"
OCTAVES = [4, 4, 4, 4, 4, 4, 5, 5, 5, 5]
MIDDLE_LINE = NOTE_LETTERS.index("h")

TICKS_PER_QUARTER = 480
EIGHTH_TICKS = 240
HALF_TICKS = 960


# A note sounds for 7/8 of its value and is silent for the rest; the last
# note of a bar, a letter's end, sounds for half of it.
def sounded_ticks(ticks, last_of_bar):
    return ticks // 2 if last_of_bar else ticks // 8 * 7


class Melody:
    def __init__(self, tempo, bars, instrument=1, title=b"", line_starts=None):
        self.tempo = tempo
        self.instrument = instrument
        self.title = title
        # Each bar a list of ("note", letter) and ("words", bytes).
        self.bars = bars
        # The indexes of the bars that start a new line.
        self.line_starts = line_starts or set()


def read(path):
    tempo = None
    instrument = 1
    title = b""
    line_starts = set()
    bars = []
    bar = []
    bar_open = False
    with open(path, encoding="ascii") as lines:
        for line in lines:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            kind = fields[0]
            if kind == "tempo":
                tempo = int(fields[1])
            elif kind == "instrument":
                instrument = int(fields[1])
            elif kind == "title":
                title = bytes.fromhex(fields[1])
            elif kind == "note":
                if fields[1].lower() not in NOTE_LETTERS or len(fields[1]) != 1:
                    raise ValueError(f"{path}: no note letter: {line!r}")
                bar.append(("note", fields[1]))
                bar_open = True
            elif kind == "words":
                bar.append(("words", bytes.fromhex(fields[1])))
                bar_open = True
            elif kind == "bar":
                bars.append(bar)
                bar = []
                bar_open = False
            elif kind == "line":
                if bar_open:
                    raise ValueError(f"{path}: a line break inside a bar: {line!r}")
                line_starts.add(len(bars))
            else:
                raise ValueError(f"{path}: unknown event: {line!r}")
    if tempo is None:
        raise ValueError(f"{path}: no tempo")
    # A bar still open at the end is closed there; a melody without a bar is
    # one empty bar.
    if bar_open or not bars:
        bars.append(bar)
    return Melody(tempo, bars, instrument, title, line_starts)


def is_half(letter):
    return letter.isupper()


def degree(letter):
    return NOTE_LETTERS.index(letter.lower())


def ticks(letter):
    return HALF_TICKS if is_half(letter) else EIGHTH_TICKS


MOST_BEAMED = 8


def _own_stem(degree):
    return "down" if degree >= MIDDLE_LINE else "up"


def beams_and_stems(letters):
    """Each note of a bar as (beam, stem): the eighths next to each other are
    beamed in groups of at most eight ("begin", "continue", "end"; a longer
    run gives groups of four from its start while more than eight remain),
    all stems of a group the way its note farthest from the middle line
    wants (on a tie, the way of the majority of its notes off the line, and
    down on a tie of that too); a lone eighth and a half note have their
    own stem."""
    marks = []
    group = []

    def end_group():
        if len(group) == 1:
            marks.append((None, _own_stem(group[0])))
        elif group:
            above = [d - MIDDLE_LINE for d in group if d > MIDDLE_LINE]
            below = [MIDDLE_LINE - d for d in group if d < MIDDLE_LINE]
            highest, lowest = max(above, default=0), max(below, default=0)
            if highest != lowest:
                down = highest > lowest
            else:
                down = len(above) >= len(below)
            stem = "down" if down else "up"
            for k in range(len(group)):
                beam = "begin" if k == 0 else "end" if k == len(group) - 1 else "continue"
                marks.append((beam, stem))
        group.clear()

    runs, run = [], []
    for letter in letters:
        if is_half(letter):
            runs.append(run)
            runs.append(letter)
            run = []
        else:
            run.append(degree(letter))
    runs.append(run)
    for item in runs:
        if isinstance(item, str):
            marks.append((None, _own_stem(degree(item))))
            continue
        while len(item) > MOST_BEAMED:
            group.extend(item[:MOST_BEAMED // 2])
            item = item[MOST_BEAMED // 2:]
            end_group()
        group.extend(item)
        end_group()
    return marks


def microseconds_per_quarter(tempo):
    return round(60_000_000 / tempo)


def timeline(melody):
    """Every note as (onset, key, ticks), and the end of the melody in
    ticks: an empty bar lasts a half rest."""
    notes = []
    time = 0
    for bar in melody.bars:
        letters = [value for kind, value in bar if kind == "note"]
        if not letters:
            time += HALF_TICKS
        for letter in letters:
            notes.append((time, MIDI_KEYS[degree(letter)], ticks(letter)))
            time += ticks(letter)
    return notes, time


def _is_xml_char(c):
    n = ord(c)
    return (n in (0x9, 0xA, 0xD) or 0x20 <= n <= 0xD7FF or 0xE000 <= n <= 0xFFFD
            or 0x10000 <= n <= 0x10FFFF)


def _cp1252(byte):
    try:
        return codecs.decode(bytes([byte]), "cp1252")
    except UnicodeDecodeError:
        return ""


def xml_text(data):
    """The words as XML text: UTF-8 where it is well-formed, each other byte
    the character of Windows-1252 (the code page of an ANSI RTF document),
    and the characters that XML 1.0 cannot hold left out."""
    text = ""
    i = 0
    while i < len(data):
        for length in (4, 3, 2, 1):
            if i + length > len(data):
                continue
            try:
                character = data[i:i + length].decode("utf-8")
            except UnicodeDecodeError:
                continue
            if len(character) == 1:
                break
        else:
            character, length = _cp1252(data[i]), 1
        text += character
        i += length
    return "".join(c for c in text if _is_xml_char(c))
