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
        with tempfile.TemporaryDirectory() as folder:
            png = os.path.join(folder, "picture.png")
            render(cls.RSVG_CONVERT, cls.SVG, png)
            with Image.open(png) as image:
                cls.size = image.size
                cls.rendering = layout.Rendering(image)

    def height(self):
        return (2 * layout.MARGIN + layout.HEADING + layout.LAST_SYSTEM_EXTRA
                + len(self.lines) * layout.STAFF_DISTANCE)

    def test_is_a4_wide_and_as_tall_as_its_lines(self):
        expected = (layout.PAGE_WIDTH * layout.PIXELS_PER_MM,
                    self.height() * layout.PIXELS_PER_MM)
        self.assertEqual(self.size, tuple(round(v) for v in expected))

    def test_every_line_follows_the_layout(self):
        for i, line in enumerate(self.lines):
            staff_top = (layout.MARGIN + layout.HEADING + layout.ABOVE_STAFF
                         + i * layout.STAFF_DISTANCE)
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
