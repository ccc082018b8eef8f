"""Generates noty.ttf, the music font in which morsenotes sets its output:
the note letters d e f g a h k l m n (eighth notes) and D E F G A H K L M N
(half notes), "/" a bar line, "+" a clef, "*" a final double bar, all on a
stretch of staff, and plain stroke letters for the rest of printable ASCII.

Usage: make_noty_font.py --output noty.ttf --version 1.0.0
Runs with Debian's python3-fontforge.
"""

import argparse
import sys

import fontforge

from outlines import rectangle, draw
from staff_glyphs import draw_staff_glyphs
from text_glyphs import draw_text_glyphs

FAMILY = "noty"
EM = 1000
ASCENT = 800
DESCENT = 200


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


def _draw_notdef(font):
    glyph = font.createChar(-1, ".notdef")
    draw(glyph, fills=[rectangle(60, 0, 460, 620)])
    glyph.width = 520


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
    parser.add_argument("--output", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    font = _new_font(args.version)
    _draw_notdef(font)
    draw_staff_glyphs(font)
    draw_text_glyphs(font)
    _set_line_metrics(font)
    font.generate(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
