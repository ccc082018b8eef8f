"""Checks with FontForge that every character that the program's documents
hold as they are, the punctuation and symbols of printable ASCII, is set as
the pictures set their words (melody/system_layout.h): small, above a
stretch of staff that joins its neighbours as the bar line's does, within
the room that the pictures leave above the staff, clear of the staff and of
the neighbours; "!" stands on the words' baseline, as tall as their
capitals.

Usage: check_word_glyphs.py --layout system_layout.h noty.ttf
"""

import argparse
import re
import sys
import unittest

import fontforge

from ink_rows import InkRows

ARGS = None
PASSED_THROUGH = "!\"#$%&'(),:;<=>?@[\\]^_`{|}~"
_MEASURE = re.compile(r"inline constexpr double (\w+) = ([0-9.]+);")


def _measures(path):
    """The literal measures of the pictures' layout, in millimetres."""
    with open(path, encoding="utf-8") as header:
        return {name: float(value) for name, value in _MEASURE.findall(header.read())}


def _line_centres(rows):
    """The heights of the middles of the runs of rows that span the advance."""
    heights = sorted(y for y in rows.rows if rows.spans_advance(y))
    runs = [[heights[0]]]
    for y in heights[1:]:
        if y == runs[-1][-1] + 1:
            runs[-1].append(y)
        else:
            runs.append([y])
    return [(run[0] + run[-1] + 1) / 2 for run in runs]


class WordGlyphs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = fontforge.open(ARGS.font)
        bar = InkRows(cls.font[ord("/")])
        cls.staff_rows = {y for y in bar.rows if bar.spans_advance(y)}
        [(left, right)] = bar.rows[min(cls.staff_rows)]
        cls.overlap = (-left, right - bar.advance)
        lines = _line_centres(bar)
        cls.top_line, cls.top_edge = lines[-1], max(cls.staff_rows) + 1
        cls.space = (lines[-1] - lines[0]) / 4
        layout = _measures(ARGS.layout)
        cls.layout = layout
        cls.unit_per_mm = (lines[-1] - lines[0]) / layout["StaffHeight"]
        cls.rows = {c: InkRows(cls.font[ord(c)]) for c in PASSED_THROUGH if ord(c) in cls.font}

    def _above_staff(self, char):
        rows = self.rows[char]
        return {y: row for y, row in rows.rows.items() if row and y not in self.staff_rows}

    def test_every_character_has_a_glyph(self):
        self.assertEqual(sorted(set(PASSED_THROUGH) - set(self.rows)), [])

    def test_staff_lines_span_the_advance_and_overlap_as_the_bar_lines(self):
        for char, rows in self.rows.items():
            with self.subTest(char=char):
                self.assertEqual({y for y in rows.rows if rows.spans_advance(y)}, self.staff_rows)
                for y in self.staff_rows:
                    [(left, right)] = rows.rows[y]
                    self.assertAlmostEqual(-left, self.overlap[0], delta=0.5, msg=f"row {y}")
                    self.assertAlmostEqual(right - rows.advance, self.overlap[1], delta=0.5,
                                           msg=f"row {y}")

    def test_ink_stands_clear_above_the_staff_within_the_words_room(self):
        floor = self.top_edge + self.space / 2
        ceiling = self.top_line + self.layout["AboveStaff"] * self.unit_per_mm
        for char, rows in self.rows.items():
            with self.subTest(char=char):
                ink = self._above_staff(char)
                self.assertTrue(ink, "no ink off the staff lines")
                self.assertGreaterEqual(min(ink), floor)
                self.assertLessEqual(max(ink) + 1, ceiling)
                left = min(row[0][0] for row in ink.values())
                right = max(row[-1][1] for row in ink.values())
                self.assertGreaterEqual(left, self.space / 4)
                self.assertLessEqual(right, rows.advance - self.space / 4)

    def test_exclamation_mark_is_a_capital_of_the_words_on_their_baseline(self):
        ink = self._above_staff("!")
        baseline = self.top_line + self.layout["WordsBaselineAboveStaff"] * self.unit_per_mm
        height = self.layout["WordsHeight"] * self.unit_per_mm
        self.assertAlmostEqual(min(ink), baseline, delta=2)
        self.assertAlmostEqual(max(ink) + 1 - min(ink), height, delta=0.02 * height)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--layout", required=True)
    parser.add_argument("font")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
