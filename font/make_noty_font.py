"""Generates noty.ttf, the music font in which morsenotes sets its output:
the note letters d e f g a h k l m n (eighth notes) and D E F G A H K L M N
(half notes), "/" a bar line, "+" a clef, "*" a final double bar, all on a
stretch of staff, and plain stroke letters for the rest of printable ASCII.
The outlines come from noty_shapes.def, which the melody pictures draw too.

Usage: make_noty_font.py --shapes noty_shapes.def --output noty.ttf --version 1.0.0
Runs with Debian's python3-fontforge.
"""

import argparse
import re
import sys

import fontforge

FAMILY = "noty"
EM = 1000
ASCENT = 800
DESCENT = 200

_SHAPE_LINE = re.compile(r'SHAPE\("((?:[^"\\]|\\.)+)", (\d+), "([^"]*)"\)$')
# The staff's measures, which the pictures read; the glyphs carry the staff.
_STAFF_LINE = re.compile(r"STAFF\(\d+, \d+\)$")
_PATH_TOKEN = re.compile(r"[MLCZ]|-?\d+")
_OPERANDS = {"M": 2, "L": 2, "C": 6, "Z": 0}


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


def _new_font(version):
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
    font.copyright = "Drawn by make_noty_font.py of morsenotes"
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
        layer = fontforge.layer()
        for contour in contours(data):
            layer += contour
        glyph.foreground = layer
        glyph.width = advance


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
    parser.add_argument("--output", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    font = _new_font(args.version)
    _draw_glyphs(font, read_shapes(args.shapes))
    _set_line_metrics(font)
    font.generate(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
