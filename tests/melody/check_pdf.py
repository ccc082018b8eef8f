"""Checks a PDF document of the notes: qpdf accepts it, pdfinfo shows as
many A4 portrait pages as its lines need, and pdftoppm's rendering of each
page shows the layout that the notes call for (see picture_layout.py).

Usage: check_pdf.py --qpdf PATH --pdfinfo PATH --pdftoppm PATH --notes NOTES FILE.pdf
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

import picture_layout as layout

A4_POINTS = "595.276 x 841.89 pts (A4)"


def _run(command):
    return subprocess.run(command, capture_output=True, text=True, timeout=300)


class PdfDocument(unittest.TestCase):
    QPDF = PDFINFO = PDFTOPPM = PDF = NOTES = None

    @classmethod
    def setUpClass(cls):
        cls.lines = layout.lines(cls.NOTES)
        with open(cls.PDF, "rb") as file:
            cls.staff_tops = layout.pdf_staff_tops(file.read())
        cls.pages = len(cls.staff_tops)
        cls.renderings = []
        with tempfile.TemporaryDirectory() as folder:
            _run([cls.PDFTOPPM, "-r", str(layout.DPI), "-gray", cls.PDF,
                  os.path.join(folder, "page")]).check_returncode()
            for name in sorted(glob.glob(os.path.join(folder, "page-*.pgm"))):
                with Image.open(name) as image:
                    cls.renderings.append((image.size, layout.Rendering(image)))

    def test_qpdf_accepts_it(self):
        check = _run([self.QPDF, "--check", self.PDF])
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_has_as_many_a4_portrait_pages_as_its_systems_need(self):
        info = _run([self.PDFINFO, "-f", "1", "-l", str(self.pages + 1), self.PDF])
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertEqual(re.findall(r"^Pages: +(\d+)$", info.stdout, re.MULTILINE), [str(self.pages)])
        sizes = re.findall(r"^Page +\d+ size: +(.*)$", info.stdout, re.MULTILINE)
        self.assertEqual(sizes, [A4_POINTS] * self.pages)
        self.assertEqual(len(self.renderings), self.pages)

    def test_holds_every_system_a_staff_distance_apart_at_least(self):
        self.assertEqual(sum(len(page) for page in self.staff_tops), len(self.lines))
        for page in self.staff_tops:
            self.assertTrue(page)
            for above, below in zip(page, page[1:]):
                self.assertGreaterEqual(below - above, layout.STAFF_DISTANCE - 0.01)

    def test_every_line_follows_the_layout(self):
        placed = [(page, top) for page, tops in enumerate(self.staff_tops) for top in tops]
        for i, (line, (page, staff_top)) in enumerate(zip(self.lines, placed)):
            with self.subTest(line=i + 1):
                _, rendering = self.renderings[page]
                layout.check_line(self, rendering, line, staff_top, i == len(self.lines) - 1)

    def test_leaves_the_margins_blank(self):
        for page, (size, rendering) in enumerate(self.renderings):
            # pdftoppm rounds the page's size in pixels up.
            for pixels, millimetres in zip(size, (layout.PAGE_WIDTH, layout.A4_HEIGHT)):
                self.assertLessEqual(abs(pixels - millimetres * layout.PIXELS_PER_MM), 1)
            layout.check_margins(self, rendering, layout.A4_HEIGHT, numbered=page > 0)


def check(tools, notes, pdf):
    """Runs the checks; True when all pass. tools: qpdf, pdfinfo, pdftoppm."""
    PdfDocument.QPDF, PdfDocument.PDFINFO, PdfDocument.PDFTOPPM = tools
    PdfDocument.NOTES, PdfDocument.PDF = notes, pdf
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PdfDocument)
    return unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for tool in ("qpdf", "pdfinfo", "pdftoppm"):
        parser.add_argument("--" + tool, required=True)
    parser.add_argument("--notes", required=True)
    parser.add_argument("pdf")
    args = parser.parse_args()
    tools = (args.qpdf, args.pdfinfo, args.pdftoppm)
    return 0 if check(tools, args.notes, args.pdf) else 1


if __name__ == "__main__":
    sys.exit(main())
