"""Checks an SVG picture of the notes: rsvg-convert renders it, as wide as
A4 and as tall as its lines with the margins, and the rendering shows the
layout that the notes call for (see picture_layout.py). Its text asks for
Liberation Sans first and holds the title, the tempo mark and the words, a
character that the font lacks drawn as the font's box, which the rendering
shows.

Usage: check_svg.py --rsvg-convert PATH --notes NOTES [--title TITLE] FILE.svg
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

import numpy

import picture_layout as layout
import picture_text as text

FAMILIES = "'Liberation Sans', Arimo, Arial, Helvetica, sans-serif"
# The rendering in which the box is told apart from the glyphs.
TEXT_DPI = 600


def render(rsvg_convert, svg, png, dpi=layout.DPI):
    subprocess.run([rsvg_convert, "--dpi-x", str(dpi), "--dpi-y", str(dpi),
                    "--format", "png", "--output", png, svg], check=True, timeout=300)


class SvgPicture(unittest.TestCase):
    RSVG_CONVERT = SVG = NOTES = None
    TITLE = ""

    @classmethod
    def setUpClass(cls):
        cls.lines = layout.lines(cls.NOTES)
        with open(cls.SVG, encoding="utf-8") as file:
            cls.staff_tops = layout.svg_staff_tops(file.read())
        with tempfile.TemporaryDirectory() as folder:
            png = os.path.join(folder, "picture.png")
            render(cls.RSVG_CONVERT, cls.SVG, png)
            with Image.open(png) as image:
                cls.size = image.size
                cls.rendering = layout.Rendering(image)

    def height(self):
        return self.size[1] / layout.PIXELS_PER_MM

    def test_is_a4_wide_and_as_tall_as_its_lines(self):
        self.assertEqual(self.size[0], round(layout.PAGE_WIDTH * layout.PIXELS_PER_MM))
        # Below the last staff: its marks, then the bottom margin.
        below = self.height() - self.staff_tops[-1]
        self.assertGreaterEqual(below, 4 * layout.SPACE + layout.MARGIN)
        self.assertLessEqual(below, 4 * layout.SPACE + layout.MARGIN + 12)

    def test_systems_follow_one_another_a_staff_distance_apart_at_least(self):
        self.assertEqual(len(self.staff_tops), len(self.lines))
        self.assertGreaterEqual(self.staff_tops[0], layout.MARGIN + layout.HEADING)
        for above, below in zip(self.staff_tops, self.staff_tops[1:]):
            self.assertGreaterEqual(below - above, layout.STAFF_DISTANCE - 0.01)

    def test_every_line_follows_the_layout(self):
        for i, (line, staff_top) in enumerate(zip(self.lines, self.staff_tops)):
            with self.subTest(line=i + 1):
                layout.check_line(self, self.rendering, line, staff_top, i == len(self.lines) - 1)

    def test_leaves_the_margins_blank(self):
        layout.check_margins(self, self.rendering, self.height())

    def test_holds_the_text_in_liberation_sans_and_the_box_for_what_it_lacks(self):
        with open(self.SVG, encoding="utf-8") as file:
            placed, families, boxes = text.svg_text(file.read())
        self.assertEqual(families, {FAMILIES})
        words = [bar.words for system in self.lines for _, _, bar in system.bars]
        numbers = [str(n) for n in layout.measures_of(self.lines)[1:]]
        expected = "".join("\ufffd" if text.lacks(c) else c
                           for c in "".join([self.TITLE, "= 120"] + words + numbers))
        self.assertEqual(sorted(p.character for p in placed), sorted(expected))
        for scale, flipped, outline in boxes:
            self.assertEqual((flipped, outline), (scale, text.BOX_OUTLINE))
        if boxes:
            with tempfile.TemporaryDirectory() as folder:
                png = os.path.join(folder, "picture.png")
                render(self.RSVG_CONVERT, self.SVG, png, TEXT_DPI)
                with Image.open(png) as image:
                    ink = numpy.asarray(image.convert("L")) < 128
            for p in placed:
                if not p.character.isspace():
                    self.assertEqual(text.shows_box(ink, TEXT_DPI / 25.4, p),
                                     p.character == "\ufffd", p)


def check(rsvg_convert, notes, svg, title=""):
    """Runs the checks; True when all pass."""
    SvgPicture.RSVG_CONVERT, SvgPicture.NOTES, SvgPicture.SVG = rsvg_convert, notes, svg
    SvgPicture.TITLE = title
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(SvgPicture)
    return unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rsvg-convert", required=True)
    parser.add_argument("--notes", required=True)
    parser.add_argument("--title", default="")
    parser.add_argument("svg")
    args = parser.parse_args()
    return 0 if check(args.rsvg_convert, args.notes, args.svg, args.title) else 1


if __name__ == "__main__":
    sys.exit(main())
