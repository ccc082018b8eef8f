"""Generates noty.ttf, the music font in which morsenotes sets its output:
the note letters d e f g a h k l m n (eighth notes) and D E F G A H K L M N
(half notes), "/" a bar line, "+" a clef, "*" a final double bar, all on a
stretch of staff; the punctuation and symbols that the program's documents
hold as they are, small above a stretch of staff, as the pictures set their
words; and plain stroke letters for the rest of printable ASCII.
The outlines come from noty_shapes.def, which the melody pictures draw too:
the staff glyphs are composed here of its parts (the heads, the flags, the
clef) with stems, bar lines and staff lines, as the pictures compose their
notes. The small characters are DejaVu Sans's (Debian's fonts-dejavu-core),
whose copyright and licence the font carries on.

Usage: make_noty_font.py --shapes noty_shapes.def --words-font DejaVuSans.ttf
           --output noty.ttf --version 1.0.0
Runs with Debian's python3-fontforge.
"""

import argparse
import contextlib
import os
import re
import sys

import fontforge
import psMat

FAMILY = "noty"
EM = 1000
ASCENT = 800
DESCENT = 200

_SHAPE_LINE = re.compile(r'SHAPE\("((?:[^"\\]|\\.)+)", (\d+), "([^"]*)"\)$')
# The staff's measures, which the pictures read; the glyphs carry the staff.
_STAFF_LINE = re.compile(r"STAFF\((\d+), (\d+)\)$")

# The staff glyphs, in font units: each as wide as the clef's advance, its
# staff lines reaching a little past both edges so that neighbours join
# without a seam; the final bar ends the staff at its thick line.
STAFF_ADVANCE = 320
STAFF_OVERLAP = 4
STAFF_LINE_THICKNESS = 14
NOTE_LETTERS = "defgahklmn"
MIDDLE_LINE_DEGREE = 5
HEAD_LEFT = 89
STEM_THICKNESS = 13
STEM_LENGTH = 350
BAR_LINE = (152, 168)
FINAL_THIN = (220, 236)
FINAL_THICK = (264, 320)
# The words of the pictures (melody/system_layout.h), in millimetres over
# their staff: capitals half a staff tall on a baseline above the top line,
# and a staff space of room beside them.
PICTURES_STAFF_HEIGHT = 7
WORDS_HEIGHT = 3.5
WORDS_BASELINE_ABOVE_STAFF = 3
WORDS_ROOM_SPACES = 1
# The characters that the documents hold as they are: letters, digits and
# the text's "." and "-" become notes and bar lines, and "+", "/" and "*"
# are the staff glyphs.
WORDS_CHARACTERS = [c for c in map(chr, range(0x21, 0x7F))
                    if not c.isalnum() and c not in ".-+/*"]
_PATH_TOKEN = re.compile(r"[MLCZ]|-?\d+")
_OPERANDS = {"M": 2, "L": 2, "C": 6, "Z": 0}


def read_staff(path):
    """The staff's space and the height of its top line, in font units."""
    with open(path, encoding="ascii") as source:
        for line in source:
            match = _STAFF_LINE.match(line.strip())
            if match:
                return int(match.group(1)), int(match.group(2))
    raise ValueError(f"{path}: no STAFF line")


def read_shapes(path):
    """The shapes of the file as (name, advance, path data), in its order."""
    shapes = []
    with open(path, encoding="ascii") as source:
        for number, line in enumerate(source, 1):
            line = line.strip()
            if not line or line.startswith("//") or _STAFF_LINE.match(line):
                continue
            match = _SHAPE_LINE.match(line)
            if not match:
                raise ValueError(f"{path}:{number}: not a SHAPE line")
            name = re.sub(r"\\(.)", r"\1", match.group(1))
            shapes.append((name, int(match.group(2)), match.group(3)))
    return shapes


def _rectangle(left, bottom, right, top):
    return f"M{left} {bottom}L{left} {top}L{right} {top}L{right} {bottom}Z"


def _moved(data, dx, dy):
    """The path moved by (dx, dy)."""
    moved = []
    for command, values in _commands(data):
        shifted = [v + (dx if i % 2 == 0 else dy) for i, v in enumerate(values)]
        moved.append(command + " ".join(str(v) for v in shifted))
    return "".join(moved)


def _staff(staff, right=STAFF_ADVANCE + STAFF_OVERLAP):
    space, top = staff
    half = STAFF_LINE_THICKNESS // 2
    return [_rectangle(-STAFF_OVERLAP, top - k * space - half, right, top - k * space + half)
            for k in range(5)]


def _note(staff, parts, degree, half):
    """A note on its stretch of staff: its head, its stem (up below the middle
    line, down from it), and an eighth's flag at the stem's free end."""
    space, top = staff
    centre = top - 4 * space - space // 2 + degree * space // 2
    head = parts["part_head_white" if half else "part_head_black"]
    right = HEAD_LEFT + head[0]
    drawn = [_moved(head[1], HEAD_LEFT, centre)]
    if degree < MIDDLE_LINE_DEGREE:
        end = centre + STEM_LENGTH
        drawn.append(_rectangle(right - STEM_THICKNESS, centre, right, end))
        if not half:
            drawn.append(_moved(parts["part_flag_up"][1], right, end))
    else:
        end = centre - STEM_LENGTH
        drawn.append(_rectangle(HEAD_LEFT, end, HEAD_LEFT + STEM_THICKNESS, centre))
        if not half:
            drawn.append(_moved(parts["part_flag_down"][1], HEAD_LEFT + STEM_THICKNESS, end))
    return drawn


def staff_glyphs(staff, parts):
    """The staff glyphs as (character, advance, the path data of each part),
    composed of the parts: the notes, the bar line, the final bar and the
    clef."""
    space, top = staff
    bottom, above = top - 4 * space - STAFF_LINE_THICKNESS // 2, top + STAFF_LINE_THICKNESS // 2
    glyphs = []
    for degree, letter in enumerate(NOTE_LETTERS):
        for char, half in ((letter, False), (letter.upper(), True)):
            glyphs.append((char, STAFF_ADVANCE, _staff(staff) + _note(staff, parts, degree, half)))
    glyphs.append(("/", STAFF_ADVANCE, _staff(staff) + [_rectangle(BAR_LINE[0], bottom,
                                                                     BAR_LINE[1], above)]))
    glyphs.append(("*", STAFF_ADVANCE, _staff(staff, FINAL_THICK[1])
                   + [_rectangle(FINAL_THIN[0], bottom, FINAL_THIN[1], above),
                      _rectangle(FINAL_THICK[0], bottom, FINAL_THICK[1], above)]))
    glyphs.append(("+", STAFF_ADVANCE, [parts["part_clef"][1]] + _staff(staff)))
    return glyphs


def word_glyphs(staff, letters):
    """The glyphs of the characters that pass through as (character, advance,
    parts): each the character of the font `letters` with its capitals as
    tall as the words', centred above a stretch of staff as wide as the
    character and its room."""
    space, top = staff
    units = 4 * space / PICTURES_STAFF_HEIGHT
    scale = WORDS_HEIGHT * units / letters.capHeight
    baseline = round(top + WORDS_BASELINE_ABOVE_STAFF * units)
    glyphs = []
    for char in WORDS_CHARACTERS:
        letter = letters[ord(char)]
        width = round(letter.width * scale)
        advance = width + WORDS_ROOM_SPACES * space
        outline = letter.foreground
        outline.transform(psMat.compose(psMat.scale(scale),
                                        psMat.translate((advance - width) // 2, baseline)))
        outline.round()
        outline.is_quadratic = False
        glyphs.append((char, advance, _staff(staff, advance + STAFF_OVERLAP) + [outline]))
    return glyphs


@contextlib.contextmanager
def _quiet_stderr():
    """Keeps FontForge's notes on a font it opens, about tables and glyphs
    that this script does not take, out of the build's output."""
    saved = os.dup(2)
    with open(os.devnull, "wb") as null:
        os.dup2(null.fileno(), 2)
    try:
        yield
    finally:
        os.dup2(saved, 2)
        os.close(saved)


def open_letters(path):
    with _quiet_stderr():
        return fontforge.open(path)


def _commands(data):
    tokens = _PATH_TOKEN.findall(data)
    i = 0
    while i < len(tokens):
        command = tokens[i]
        count = _OPERANDS[command]
        yield command, [int(t) for t in tokens[i + 1:i + 1 + count]]
        i += 1 + count


def contours(data):
    """The fontforge contours of a path."""
    drawn, contour = [], None
    for command, values in _commands(data):
        points = list(zip(values[::2], values[1::2]))
        if command == "M":
            contour = fontforge.contour()
            contour.moveTo(*points[0])
        elif command == "L":
            contour.lineTo(*points[0])
        elif command == "C":
            contour.cubicTo(*points)
        else:
            contour.closed = True
            drawn.append(contour)
    return drawn


def _new_font(version, letters):
    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.em = EM
    font.ascent = ASCENT
    font.descent = DESCENT
    font.familyname = FAMILY
    font.fontname = FAMILY
    font.fullname = FAMILY
    font.weight = "Regular"
    font.version = version
    font.copyright = ("Drawn by make_noty_font.py of morsenotes; the punctuation and symbols"
                      f" above the staff are {letters.familyname}'s:\n{letters.copyright.strip()}")
    for language, name, text in letters.sfnt_names:
        if language == "English (US)" and name in ("License", "License URL"):
            font.appendSFNTName(language, name, text)
    return font


def _draw_glyphs(font, shapes):
    """A glyph for every shape of one character, and the .notdef box; the
    shapes that only the pictures draw stay out of the font."""
    for name, advance, data in shapes:
        if name == ".notdef":
            glyph = font.createChar(-1, name)
        elif len(name) == 1:
            glyph = font.createChar(ord(name))
        else:
            continue
        glyph.width = advance
        if isinstance(data, str):
            layer = fontforge.layer()
            for contour in contours(data):
                layer += contour
            glyph.foreground = layer
            continue
        # Composed of overlapping parts, the outline is made one: each part
        # turned the way its own nesting wants, then all joined.
        layer = fontforge.layer()
        for part in data:
            if isinstance(part, str):
                part_layer = fontforge.layer()
                for contour in contours(part):
                    part_layer += contour
            else:
                part_layer = part
            part_layer.correctDirection()
            layer += part_layer
        glyph.foreground = layer
        glyph.removeOverlap()


def _set_line_metrics(font):
    """Ascent and descent that hold every glyph, so that no system clips the
    clef or the descenders."""
    top = max(g.boundingBox()[3] for g in font.glyphs())
    bottom = min(g.boundingBox()[1] for g in font.glyphs())
    ascent, descent = int(top) + 20, int(-bottom) + 20
    for prefix in ("os2_win", "hhea_", "os2_typo"):
        setattr(font, prefix + "ascent", ascent)
        setattr(font, prefix + "descent", descent if prefix == "os2_win" else -descent)
        setattr(font, prefix + "ascent_add", False)
        setattr(font, prefix + "descent_add", False)
    font.os2_typolinegap = 0
    font.hhea_linegap = 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shapes", required=True)
    parser.add_argument("--words-font", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    letters = open_letters(args.words_font)
    font = _new_font(args.version, letters)
    shapes = read_shapes(args.shapes)
    parts = {name: (advance, data) for name, advance, data in shapes}
    staff = read_staff(args.shapes)
    _draw_glyphs(font, shapes + staff_glyphs(staff, parts) + word_glyphs(staff, letters))
    _set_line_metrics(font)
    font.generate(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
