"""Checks that a word processor shows the characters that pass through as the
pictures set their words: runs morsenotes on "SOS, help!", converts its
vystup.rtf to PDF with headless LibreOffice, with noty.ttf installed only in
a private font folder, renders the page with pdftoppm and finds the staff
lines and the bar lines in it. Between the two bar lines round "," and
round "!" the staff lines run unbroken, nothing stands in the staff, and the
character's ink lies above it, clear of the top line and within a staff's
height; "!" is about half a staff tall.

Usage: check_words_in_office.py --program morsenotes --font noty.ttf
           --office soffice --pdftoppm pdftoppm
"""

import argparse
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from office import (make_rtf, matched_font_file, private_font_environment,  # noqa: E402
                    read_pgm, rtf_to_pdf)

ARGS = None
TEXT = b"SOS, help!"
RESOLUTION = 300
INK = 128  # grey levels below this count as ink
_INKED = bytes(1 if level < INK else 0 for level in range(256))


def _runs(values):
    """Runs of consecutive integers, as (first, last)."""
    runs = []
    for value in sorted(values):
        if runs and value == runs[-1][1] + 1:
            runs[-1][1] = value
        else:
            runs.append([value, value])
    return [tuple(run) for run in runs]


class Staff:
    """One system of the page: its five lines as bands of pixel rows, and
    its bar lines, the columns inked from the top line to the bottom line
    and blank for a staff space above and below it; the clef, which reaches
    past the staff, is no bar line. Where two glyphs' lines overlap, the
    grey rows at a line's edges come out dark: a line is taken to cover its
    band and the row on either side."""

    def __init__(self, page, bands):
        self.page, self.bands = page, bands
        self.lines = {y for first, last in bands for y in range(first - 1, last + 2)}
        self.top, self.bottom = bands[0][0] - 1, bands[-1][1] + 1
        self.height = (bands[-1][0] + bands[-1][1] - bands[0][0] - bands[0][1]) / 2
        self.space = self.height / 4
        middles = [(a + b) // 2 for a, b in (bands[0], bands[-1])]
        reach = round(self.space)
        clear = [*range(self.top - reach, self.top), *range(self.bottom + 1, self.bottom + reach)]
        columns = [x for x in range(page.width)
                   if all(page.ink[y][x] for y in range(middles[0], middles[1] + 1))
                   and not any(page.ink[y][x] for y in clear)]
        self.bars = _runs(columns)

    def ink_rows(self, left, right, rows):
        """The rows among `rows` with ink between the columns left and right."""
        return [y for y in rows if any(self.page.ink[y][left:right + 1])]


class Page:
    """A rendered page as rows of ink (1) and paper (0), and its staves."""

    def __init__(self, path):
        self.width, height, pixels = read_pgm(path)
        self.ink = [pixels[y * self.width:(y + 1) * self.width].translate(_INKED)
                    for y in range(height)]
        # A staff line runs on over many glyphs; no other ink is as long.
        run = b"\x01" * (self.width // 8)
        bands = _runs(y for y, row in enumerate(self.ink) if run in row)
        if len(bands) % 5:
            raise ValueError(f"staff lines in no groups of five: {bands}")
        self.staves = [Staff(self, bands[k:k + 5]) for k in range(0, len(bands), 5)]


class WordsInOffice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="noty-words-")
        temp = Path(cls.temp.name)
        rtf = make_rtf(ARGS.program, temp / "run", TEXT, b"DO M\n")
        env = private_font_environment(ARGS.font, temp)
        if matched_font_file("noty", env).parent != temp / "fonts":
            raise RuntimeError("fontconfig does not pick the font under test for noty")
        [pdf] = rtf_to_pdf(ARGS.office, [rtf], temp, env)
        subprocess.run([ARGS.pdftoppm, "-r", str(RESOLUTION), "-f", "1", "-l", "1", "-singlefile",
                        "-gray", str(pdf), str(temp / "page")], check=True, timeout=60)
        cls.page = Page(temp / "page.pgm")
        body = rtf.read_bytes().split(b"+", 1)[1]
        cls.tokens = body[:body.rindex(b"*")].split(b"/")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def between_bars(self, token):
        """The staff and the columns between the bar lines before and after
        the token: the k-th "/" of the document is the k-th bar line."""
        index = self.tokens.index(token)
        bars = [(staff, bar) for staff in self.page.staves for bar in staff.bars]
        (staff, before), (after_staff, after) = bars[index - 1], bars[index]
        self.assertIs(staff, after_staff, f"{token!r} is split between two lines")
        return staff, before[1] + 1, after[0] - 1

    def test_staff_lines_run_unbroken_through_the_characters(self):
        for token in (b",", b"!"):
            staff, left, right = self.between_bars(token)
            with self.subTest(token=token):
                for first, last in staff.bands:
                    row = self.page.ink[(first + last) // 2]
                    self.assertTrue(all(row[left - 1:right + 2]), f"line at rows {first}-{last}")

    def test_nothing_stands_in_the_staff_or_below_it(self):
        for token in (b",", b"!"):
            staff, left, right = self.between_bars(token)
            below = round(staff.bottom + 2 * staff.space)
            rows = [y for y in range(staff.top, below) if y not in staff.lines]
            with self.subTest(token=token):
                self.assertEqual(staff.ink_rows(left, right, rows), [])

    def test_characters_stand_above_the_top_line_within_a_staff_height(self):
        for token in (b",", b"!"):
            staff, left, right = self.between_bars(token)
            window = range(round(staff.top - staff.height - staff.space / 2), staff.top)
            ink = staff.ink_rows(left, right, window)
            with self.subTest(token=token):
                self.assertTrue(ink, "no ink above the staff")
                self.assertLessEqual(max(ink), staff.top - staff.space / 4)
                self.assertGreaterEqual(min(ink), staff.top - staff.height)

    def test_exclamation_mark_is_about_half_a_staff_tall(self):
        staff, left, right = self.between_bars(b"!")
        ink = staff.ink_rows(left, right, range(round(staff.top - staff.height), staff.top))
        self.assertTrue(ink, "no ink above the staff")
        self.assertAlmostEqual((max(ink) + 1 - min(ink)) / staff.height, 0.5, delta=0.08)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--program", "--font", "--office", "--pdftoppm"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
