"""Checks a PDF document of the notes: qpdf accepts it, pdfinfo shows as
many A4 portrait pages as its lines need, and pdftoppm's rendering of each
page shows the layout that the notes call for (see picture_layout.py). Its
text is in one embedded subset of the text font (pdffonts), each code
showing the font's own glyph of its character (read with FontForge), as
wide as the font has it; pdftotext reads the text back; the rendering shows
letters where the font has them and the font's box where it lacks them;
and each character stands where the SVG picture of the same notes sets it.

Usage: check_pdf.py --qpdf PATH --pdfinfo PATH --pdftoppm PATH --pdffonts PATH
       --pdftotext PATH --notes NOTES [--title TITLE] [--svg FILE.svg] FILE.pdf
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

import fontforge
import numpy
from PIL import Image

import picture_layout as layout
import picture_text as text

A4_POINTS = "595.276 x 841.89 pts (A4)"
# The renderings in which the text's glyphs are told apart from the box.
TEXT_DPI = 600


def _run(command):
    return subprocess.run(command, capture_output=True, text=True, timeout=300)


def _contours(glyph):
    """The glyph's contours as FontFile2 or the font file holds them, in any
    order."""
    return sorted([(p.x, p.y, p.on_curve) for p in contour] for contour in glyph.foreground)


def _from_staff(y, staff_tops):
    """A place on a page from the top of the staff whose system it stands
    above, or from the page's top where it stands above every system."""
    below = [top for top in staff_tops if top >= y - 0.01]
    return y - min(below) if below and min(below) - y < layout.ABOVE_STAFF else y


class PdfDocument(unittest.TestCase):
    QPDF = PDFINFO = PDFTOPPM = PDFFONTS = PDFTOTEXT = PDF = NOTES = None
    TITLE = ""
    SVG = None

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

    def test_embeds_one_subset_of_the_text_font_and_names_no_other(self):
        listing = _run([self.PDFFONTS, self.PDF])
        self.assertEqual(listing.returncode, 0, listing.stderr)
        fonts = listing.stdout.splitlines()[2:]
        self.assertEqual(len(fonts), 1, listing.stdout)
        self.assertRegex(fonts[0], r"^[A-Z]{6}\+LiberationSans +CID TrueType +Identity-H +yes +yes"
                                   r" +yes ")
        with open(self.PDF, "rb") as file:
            data = file.read()
        for name in (b"Helvetica", b"WinAnsiEncoding", b"Type1"):
            self.assertNotIn(name, data)

    def test_pdftotext_reads_the_text_back(self):
        done = _run([self.PDFTOTEXT, "-enc", "UTF-8", self.PDF, "-"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(done.stdout.split()),
                         text.expected_tokens(self.NOTES, self.TITLE, self.pages))
        if self.TITLE:
            self.assertIn(self.TITLE, done.stdout.splitlines())

    def test_each_code_shows_the_font_glyph_of_its_character_at_its_width(self):
        found = text.PdfText(self.QPDF, self.PDF)
        font = fontforge.open(text.FONT)
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "subset.ttf")
            with open(program, "wb") as file:
                file.write(found.program)
            subset = {glyph.originalgid: glyph for glyph in fontforge.open(program).glyphs()}
        self.assertEqual(sorted(found.characters), list(range(1, len(found.glyphs))))
        for code, character in found.characters.items():
            with self.subTest(character=character):
                glyph = font[".notdef"] if text.lacks(character) else font[ord(character)]
                glyph.unlinkRef()
                shown = subset[found.glyphs[code]]
                self.assertEqual(_contours(shown), _contours(glyph))
                self.assertEqual(shown.width, glyph.width)
                self.assertEqual(found.widths[code], round(glyph.width * 1000 / font.em))

    def test_shows_letters_and_the_box_for_a_character_the_font_lacks(self):
        placed = text.PdfText(self.QPDF, self.PDF).placed()
        boxes = [p for p in placed if text.lacks(p.character)]
        letters = [p for p in placed if p.page == 0 and p.y < layout.MARGIN + layout.HEADING
                   and not p.character.isspace()]
        pixels_per_mm = TEXT_DPI / 25.4
        with tempfile.TemporaryDirectory() as folder:
            for page in sorted({p.page for p in boxes + letters}):
                done = _run([self.PDFTOPPM, "-r", str(TEXT_DPI), "-gray", "-f", str(page + 1), "-l",
                             str(page + 1), "-singlefile", self.PDF, os.path.join(folder, "page")])
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                with Image.open(os.path.join(folder, "page.pgm")) as image:
                    ink = numpy.asarray(image) < 128
                for p in boxes + letters:
                    if p.page == page:
                        self.assertEqual(text.shows_box(ink, pixels_per_mm, p), p in boxes, p)

    def test_sets_each_character_where_the_svg_does(self):
        if self.SVG is None:
            self.skipTest("no SVG picture of the notes")
        with open(self.SVG, encoding="utf-8") as file:
            svg_text = file.read()
            svg, _, _ = text.svg_text(svg_text)
            svg_tops = [[top] for top in layout.svg_staff_tops(svg_text)]
        pdf = text.PdfText(self.QPDF, self.PDF).placed()
        # The SVG's one tall page is the PDF's pages one below the other; a
        # full page of the PDF spreads its systems, so a character of a
        # system is placed from the top of its staff.
        shown = [p for p in pdf if p.page == 0 or p.y < layout.A4_HEIGHT - layout.MARGIN]
        self.assertEqual(len(svg), len(shown))
        svg_systems = [top for tops in svg_tops for top in tops]
        for in_svg, in_pdf in zip(svg, shown):
            with self.subTest(character=in_pdf, svg=in_svg):
                expected = "\ufffd" if text.lacks(in_pdf.character) else in_pdf.character
                self.assertEqual(in_svg.character, expected)
                for place in ("x", "size"):
                    self.assertAlmostEqual(getattr(in_svg, place), getattr(in_pdf, place),
                                           delta=0.01)
                self.assertAlmostEqual(_from_staff(in_svg.y, svg_systems),
                                       _from_staff(in_pdf.y, self.staff_tops[in_pdf.page]),
                                       delta=0.01)

    def test_leaves_the_margins_blank(self):
        for page, (size, rendering) in enumerate(self.renderings):
            # pdftoppm rounds the page's size in pixels up.
            for pixels, millimetres in zip(size, (layout.PAGE_WIDTH, layout.A4_HEIGHT)):
                self.assertLessEqual(abs(pixels - millimetres * layout.PIXELS_PER_MM), 1)
            layout.check_margins(self, rendering, layout.A4_HEIGHT, numbered=page > 0)


def check(tools, notes, pdf, title="", svg=None):
    """Runs the checks; True when all pass. tools: qpdf, pdfinfo, pdftoppm,
    pdffonts, pdftotext."""
    (PdfDocument.QPDF, PdfDocument.PDFINFO, PdfDocument.PDFTOPPM, PdfDocument.PDFFONTS,
     PdfDocument.PDFTOTEXT) = tools
    PdfDocument.NOTES, PdfDocument.PDF, PdfDocument.TITLE, PdfDocument.SVG = notes, pdf, title, svg
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PdfDocument)
    return unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for tool in ("qpdf", "pdfinfo", "pdftoppm", "pdffonts", "pdftotext"):
        parser.add_argument("--" + tool, required=True)
    parser.add_argument("--notes", required=True)
    parser.add_argument("--title", default="")
    parser.add_argument("--svg")
    parser.add_argument("pdf")
    args = parser.parse_args()
    tools = (args.qpdf, args.pdfinfo, args.pdftoppm, args.pdffonts, args.pdftotext)
    return 0 if check(tools, args.notes, args.pdf, args.title, args.svg) else 1


if __name__ == "__main__":
    sys.exit(main())
