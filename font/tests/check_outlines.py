"""Checks with FontForge that noty.ttf is a note font: every character has
ink, the staff glyphs share one advance and one five-line staff that runs
from edge to edge, and the heads of d e f g a h k l m n climb that staff a
step at a time from d' below the bottom line, black eighth notes in lower
case, their flags at the very end of the stem, and open half notes in upper
case; the clef spans about seven and a half staff spaces.

Usage: check_outlines.py noty.ttf
"""

import sys
import unittest

import fontforge

from ink_rows import InkRows

FONT = None
NOTE_LETTERS = "defgahklmn"
STAFF_CHARACTERS = NOTE_LETTERS + NOTE_LETTERS.upper() + "/+*"
PRINTABLE = [chr(code) for code in range(0x21, 0x7F)]
HEAD_ROW_SHARE = 0.95  # rows at least this share of the widest are the head's
STEMS_UP = "defga"  # below the middle line
CLEF_SPACES = (7.2, 7.8)


def _bands(rows):
    """Runs of consecutive rows that a staff line crosses from edge to edge,
    as the heights of their middles."""
    heights = sorted(y for y in rows.rows if rows.spans_advance(y))
    bands, start = [], None
    for i, y in enumerate(heights):
        if start is None:
            start = y
        if i + 1 == len(heights) or heights[i + 1] != y + 1:
            bands.append((start + y + 1) / 2)
            start = None
    return bands


def _head(rows):
    """Centre of the note head: the widest part of the ink off the staff
    lines, stems and flags being narrower."""
    hulls = {y: (row[0][0], row[-1][1]) for y, row in rows.rows.items()
             if row and not rows.spans_advance(y)}
    widest = max(right - left for left, right in hulls.values())
    head = [y for y, (left, right) in hulls.items() if right - left >= HEAD_ROW_SHARE * widest]
    centre_x = sum(sum(hulls[y]) / 2 for y in head) / len(head)
    return centre_x, (min(head) + max(head) + 1) / 2


class NotyOutlines(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = fontforge.open(FONT)
        cls.rows = {c: InkRows(cls.font[ord(c)]) for c in STAFF_CHARACTERS}
        cls.lines = _bands(cls.rows["/"])
        cls.space = (cls.lines[-1] - cls.lines[0]) / 4 if cls.lines else float("nan")

    def glyph(self, char):
        self.assertIn(ord(char), self.font, f"no glyph for {char!r}")
        return self.font[ord(char)]

    def test_every_printable_character_has_ink(self):
        for char in PRINTABLE:
            with self.subTest(char=char):
                glyph = self.glyph(char)
                self.assertGreater(len(glyph.foreground), 0, "empty outline")
                self.assertGreater(InkRows(glyph).area(), 0)
        self.assertGreater(InkRows(self.font[".notdef"]).area(), 0)

    def test_blank_is_an_empty_advance(self):
        blank = self.glyph(" ")
        self.assertEqual(len(blank.foreground), 0)
        self.assertGreater(blank.width, 0)

    def test_staff_glyphs_share_one_advance(self):
        widths = {c: self.font[ord(c)].width for c in STAFF_CHARACTERS}
        self.assertEqual(len(set(widths.values())), 1, widths)

    def test_staff_has_five_evenly_spaced_lines(self):
        self.assertEqual(len(self.lines), 5, self.lines)
        gaps = [b - a for a, b in zip(self.lines, self.lines[1:])]
        self.assertLessEqual(max(gaps) - min(gaps), 1, gaps)

    def test_every_staff_glyph_carries_the_same_lines_edge_to_edge(self):
        for char, rows in self.rows.items():
            with self.subTest(char=char):
                self.assertEqual(_bands(rows), self.lines)

    def test_heads_climb_a_step_a_letter_from_d_below_the_staff(self):
        below_bottom_line = self.lines[0] - self.space / 2
        for letters in (NOTE_LETTERS, NOTE_LETTERS.upper()):
            heights = [_head(self.rows[c])[1] for c in letters]
            with self.subTest(letters=letters):
                for step, (char, height) in enumerate(zip(letters, heights)):
                    expected = below_bottom_line + step * self.space / 2
                    self.assertAlmostEqual(height, expected, delta=self.space / 4,
                                           msg=f"head of {char!r}")
                self.assertTrue(all(a < b for a, b in zip(heights, heights[1:])), heights)

    def test_lower_case_is_a_black_head_upper_case_an_open_one(self):
        # Probed a little off the head's centre, clear of a line through it.
        offset = self.space * 0.15
        for letter in NOTE_LETTERS:
            for char, black in ((letter, True), (letter.upper(), False)):
                rows = self.rows[char]
                x, y = _head(rows)
                with self.subTest(char=char):
                    for probe in (y - offset, y + offset):
                        self.assertEqual(rows.inked_at(x, int(probe)), black)

    def test_lower_case_notes_carry_a_flag(self):
        # Away from the head and the lines, a long note has only its stem.
        for letter in NOTE_LETTERS:
            with self.subTest(letter=letter):
                short, long = (self._ink_off_head(c) for c in (letter, letter.upper()))
                self.assertGreater(short, 1.5 * long)

    def _ink_off_head(self, char):
        rows = self.rows[char]
        _, head_y = _head(rows)
        return sum(b - a for y, row in rows.rows.items()
                   if abs(y - head_y) > 0.75 * self.space and not rows.spans_advance(y)
                   for a, b in row)

    def test_flags_meet_the_stem_at_its_end(self):
        for letter in NOTE_LETTERS:
            with self.subTest(letter=letter):
                stem_end, flag_end = self._stem_and_flag_ends(letter)
                self.assertLessEqual(abs(stem_end - flag_end), 0.1 * self.space)

    def _stem_and_flag_ends(self, letter):
        """How far the stem of the eighth note reaches from its head, and how
        far the flag's ink to the right of the stem does, in rows clear of
        the staff lines and the head. The half note of the same letter shows
        where its stem runs."""
        _, head_y = _head(self.rows[letter.upper()])
        stem_right = next(row[0][1] for y, row in self.rows[letter.upper()].rows.items()
                          if abs(y - head_y) > self.space and row and not
                          self.rows[letter.upper()].spans_advance(y))
        rows = self.rows[letter]
        clear = {y: row for y, row in rows.rows.items()
                 if abs(y - head_y) > self.space and row and not rows.spans_advance(y)}
        flag = [y for y, row in clear.items() if any(b > stem_right + 2 for a, b in row)]
        farthest = max if letter in STEMS_UP else min
        return farthest(clear), farthest(flag)

    def test_clef_spans_about_seven_and_a_half_spaces(self):
        inked = [y for y, row in self.rows["+"].rows.items() if row]
        span = (max(inked) + 1 - min(inked)) / self.space
        self.assertGreaterEqual(span, CLEF_SPACES[0])
        self.assertLessEqual(span, CLEF_SPACES[1])

    def test_each_lower_case_note_differs_from_its_upper_case(self):
        for letter in NOTE_LETTERS:
            with self.subTest(letter=letter):
                short, long = self.rows[letter].area(), self.rows[letter.upper()].area()
                self.assertGreater(abs(short - long), 0.05 * max(short, long))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.rstrip().splitlines()[-1])
    FONT = sys.argv.pop(1)
    unittest.main()
