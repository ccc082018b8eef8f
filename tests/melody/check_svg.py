"""Checks an SVG picture of the notes: rsvg-convert renders it, as wide as
A4 and as tall as its lines with the margins, and the rendering shows the
layout that the notes call for (see picture_layout.py).

Usage: check_svg.py --rsvg-convert PATH --notes NOTES FILE.svg
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

import picture_layout as layout


def render(rsvg_convert, svg, png):
    subprocess.run([rsvg_convert, "--dpi-x", str(layout.DPI), "--dpi-y", str(layout.DPI),
                    "--format", "png", "--output", png, svg], check=True, timeout=300)


class SvgPicture(unittest.TestCase):
    RSVG_CONVERT = SVG = NOTES = None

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


def check(rsvg_convert, notes, svg):
    """Runs the checks; True when all pass."""
    SvgPicture.RSVG_CONVERT, SvgPicture.NOTES, SvgPicture.SVG = rsvg_convert, notes, svg
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(SvgPicture)
    return unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rsvg-convert", required=True)
    parser.add_argument("--notes", required=True)
    parser.add_argument("svg")
    args = parser.parse_args()
    return 0 if check(args.rsvg_convert, args.notes, args.svg) else 1


if __name__ == "__main__":
    sys.exit(main())
