"""The layout rules of the melody pictures, as a model of their own: which
bars each system holds and where they lie, and checks of a rendering against
that model where the pixels show the rules (ink on the five staff lines from
the clef to the system's last bar line and none past it, a clef at the start
of each system, every bar line where its bar ends, a half rest in the middle
of an empty bar, words above theirs).

The notes are given in the letters of the RTF body: a note letter is a note,
"/" ends a bar, "|" after a "/" is a line break of the text, any other
character is words in its bar.

The spacing, in staff spaces: the clef takes 3.2; a bar one after its bar
line, then 2.6 for an eighth and twice that for a half note (each head 1.23
wide), or 5.2 for a rest bar, then its bar line of 0.16; the final double bar
adds 0.9. A system takes whole bars while they fit with the final bar's
room; a system broken for want of room is stretched to the margin, its
spaces (all but the heads, the rest and the bar lines) widened alike.
"""

import os
import re

import numpy

NOTE_LETTERS = set("defgahklmnDEFGAHKLMN")
PIXELS_PER_MM = 10  # renderings at 254 dots an inch
DPI = 254

PAGE_WIDTH = 210.0
A4_HEIGHT = 297.0
MARGIN = 20.0
LINE_WIDTH = PAGE_WIDTH - 2 * MARGIN
SPACE = 1.75  # a staff space: the staff is 7 mm high
STAFF_DISTANCE = 17.5  # from one system's top line to the next, at least
SYSTEM_GAP = 2 * SPACE  # between the marks of one system and the next, at least
ABOVE_STAFF = 7.0  # a system's words and bar number stand this near above its staff
HEADING = 11.5  # the tempo mark above the first page's lines, without a title
# A page's number, centred below the lines of every A4 page but the first:
# its baseline 10 mm above the page's foot, its digits 3 mm tall.
PAGE_NUMBER_BASELINE_ABOVE_FOOT = 10.0
PAGE_NUMBER_BOX = (PAGE_WIDTH / 2 - 8, PAGE_WIDTH / 2 + 8)
CLEF_ROOM = 3.2 * SPACE
AFTER_BAR_LINE = 1.0 * SPACE
EIGHTH_ROOM = 2.6 * SPACE
HALF_ROOM = 2 * EIGHTH_ROOM
REST_BAR_ROOM = HALF_ROOM
HEAD_WIDTH = 1.23 * SPACE
REST_WIDTH = 1.2 * SPACE
REST_HEIGHT = 0.5 * SPACE
BAR_LINE = 0.16 * SPACE
FINAL_EXTRA = 0.9 * SPACE
THICK_LINE = 0.5 * SPACE
WORDS_PADDING = 1.0 * SPACE
WORDS_SIZE = 3.5 * 1000 / 688  # capitals 3.5 mm tall, in a font whose capitals are 0.688 em
STAFF_OVERHANG = 0.2


def _text_widths():
    """The text font's widths by character, from the table that the pictures use."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "melody",
                          "text_metrics.h")
    with open(header, encoding="ascii") as file:
        return {int(code, 16): int(width)
                for code, width in re.findall(r"\{0x([0-9A-F]{4}), (\d+)\}", file.read())
                if int(code, 16)}


TEXT_WIDTHS = _text_widths()


def words_width(words):
    return sum(TEXT_WIDTHS.get(ord(c), 750) for c in words) * WORDS_SIZE / 1000


class Bar:
    """A bar: its notes as (letter, ...), its words, and its widths."""

    def __init__(self, piece):
        self.notes = [c for c in piece if c in NOTE_LETTERS]
        self.words = "".join(c for c in piece if c not in NOTE_LETTERS)
        self.rest = not self.notes
        fixed = BAR_LINE + len(self.notes) * HEAD_WIDTH + (REST_WIDTH if self.rest else 0)
        stretch = AFTER_BAR_LINE + sum(
            (HALF_ROOM if n.isupper() else EIGHTH_ROOM) - HEAD_WIDTH for n in self.notes)
        if self.rest:
            stretch += REST_BAR_ROOM - REST_WIDTH
        content = fixed - BAR_LINE + stretch
        if self.words:
            stretch += max(0.0, words_width(self.words) + WORDS_PADDING - content)
        self.fixed, self.stretch = fixed, stretch


def bars(notes):
    """The bars of the notes; an empty melody is one empty bar."""
    pieces = notes.split("/")
    found = pieces[:-1] + ([pieces[-1]] if pieces[-1] else [])
    return [Bar(piece) for piece in found or [""]]


class System:
    """A system's bars and where each starts and where its bar line stands."""

    def __init__(self, bars_of_line, justified, final):
        fixed = CLEF_ROOM + sum(b.fixed for b in bars_of_line)
        stretch = sum(b.stretch for b in bars_of_line)
        factor = max(1.0, (LINE_WIDTH - fixed) / stretch) if justified else 1.0
        self.bars = []
        x = MARGIN + CLEF_ROOM
        for bar in bars_of_line:
            end = x + bar.fixed - BAR_LINE + bar.stretch * factor
            self.bars.append((x, end, bar))
            x = end + BAR_LINE
        self.final = final
        self.staff_end = x + (FINAL_EXTRA if final else 0)


def _width(bars_of_line):
    return CLEF_ROOM + sum(b.fixed + b.stretch for b in bars_of_line)


def _paragraph_lines(paragraph, last):
    """The bars of each system of one line of the text: whole bars while
    they fit with the final bar's room; where the last system would hold
    rests alone after one with notes, the rests join that one if they fit
    (without the final bar's room, but for the melody's last), or else take
    its last bar of notes along."""
    found, line = [], []
    for bar in bars(paragraph):
        if line and _width(line) + bar.fixed + bar.stretch + FINAL_EXTRA > LINE_WIDTH + 1e-9:
            found.append(line)
            line = []
        line.append(bar)
    found.append(line)
    if len(found) > 1 and all(b.rest for b in found[-1]) and any(
            not b.rest for b in found[-2]):
        before, rests = found[-2], found[-1]
        room = FINAL_EXTRA if last else 0.0
        if _width(before + rests) + room <= LINE_WIDTH + 1e-9:
            found[-2:] = [before + rests]
            return found
        notes_at = max(k for k, b in enumerate(before) if not b.rest)
        moved = before[notes_at:] + rests
        if notes_at > 0 and _width(moved) + FINAL_EXTRA <= LINE_WIDTH + 1e-9:
            found[-2:] = [before[:notes_at], moved]
    return found


def lines(notes):
    """The systems of the notes, each line of the text starting a system of
    its own: a system broken for want of room is justified, the last of a
    line at its natural width."""
    text_lines = [line for line in notes.split("|") if line] or [""]
    systems = []
    for number, text_line in enumerate(text_lines):
        last = number == len(text_lines) - 1
        found = _paragraph_lines(text_line, last)
        for k, line in enumerate(found):
            systems.append(System(line, k < len(found) - 1, last and k == len(found) - 1))
    return systems


def measures_of(systems):
    """The measure at the start of each system, from 1: every bar is one."""
    starts, measure = [], 1
    for system in systems:
        starts.append(measure)
        measure += len(system.bars)
    return starts


_SVG_SYSTEM = re.compile(r'<g transform="translate\(0 ([-\d.]+)\)">')
_PDF_SYSTEM = re.compile(rb"\nq 1 0 0 1 0 (-?[\d.]+) cm\n")
_PDF_PAGE_CONTENT = re.compile(rb"<< /Length \d+ 0 R >>\nstream\n(.*?)endstream", re.DOTALL)


def svg_staff_tops(text):
    """Where the top line of each system's staff stands, as the SVG places
    its systems."""
    return [float(top) for top in _SVG_SYSTEM.findall(text)]


def pdf_staff_tops(data):
    """The same for each page of the PDF, from its content streams."""
    return [[-float(value) / (72 / 25.4) for value in _PDF_SYSTEM.findall(b"\n" + stream)]
            for stream in _PDF_PAGE_CONTENT.findall(data)]


class Rendering:
    """A grey rendering at PIXELS_PER_MM, addressed in millimetres."""

    def __init__(self, image):
        self.ink = numpy.asarray(image.convert("L")) < 128

    def _rows(self, top, bottom):
        return slice(round(top * PIXELS_PER_MM), round(bottom * PIXELS_PER_MM) + 1)

    def _cols(self, left, right):
        return slice(round(left * PIXELS_PER_MM), round(right * PIXELS_PER_MM) + 1)

    def inked(self, left, right, top, bottom):
        """The count of inked pixels in the rectangle."""
        return int(self.ink[self._rows(top, bottom), self._cols(left, right)].sum())

    def row_cover(self, y, left, right):
        """The share of columns from left to right with ink within 0.15 mm of y."""
        band = self.ink[self._rows(y - 0.15, y + 0.15), self._cols(left, right)]
        return float(band.any(axis=0).mean())

    def column_cover(self, x, top, bottom):
        """The share of rows from top to bottom with ink within 0.1 mm of x."""
        band = self.ink[self._rows(top, bottom), self._cols(x - 0.1, x + 0.1)]
        return float(band.any(axis=1).mean())


def check_line(test, rendering, system, staff_top, last):
    """Checks one system, its top line at staff_top, against the model."""
    bottom = staff_top + 4 * SPACE
    end = system.staff_end
    for k in range(5):
        y = staff_top + k * SPACE
        test.assertGreaterEqual(rendering.row_cover(y, MARGIN + 0.2, end - 0.2), 0.99,
                                f"staff line {k + 1} of the system at {staff_top} mm")
        if end + 1 < PAGE_WIDTH - MARGIN:
            test.assertEqual(rendering.row_cover(y, end + 0.5, PAGE_WIDTH - MARGIN), 0.0,
                             f"staff line {k + 1} runs on past {end:.1f} mm")
    clef = (MARGIN + 0.5, MARGIN + CLEF_ROOM - 0.5)
    test.assertGreater(rendering.inked(*clef, staff_top - 2.5, staff_top - 0.5), 40,
                       f"no clef above the staff at {staff_top} mm")
    test.assertGreater(rendering.inked(*clef, bottom + 0.5, bottom + 2.5), 40,
                       f"no clef below the staff at {staff_top} mm")
    for number, (start, bar_line, bar) in enumerate(system.bars):
        where = f"bar {number + 1} of the system at {staff_top} mm"
        middle = (start + bar_line) / 2
        if bar.rest:
            test.assertGreater(rendering.inked(middle - 0.3, middle + 0.3,
                                               staff_top + 2 * SPACE - REST_HEIGHT + 0.1,
                                               staff_top + 2 * SPACE - 0.1),
                               20, f"no half rest in {where}")
        if bar.words:
            test.assertGreater(rendering.inked(middle - 3, middle + 3, staff_top - 6.7,
                                               staff_top - 2.0), 10, f"no words over {where}")
        test.assertGreaterEqual(rendering.column_cover(bar_line + BAR_LINE / 2, staff_top, bottom),
                                0.99, f"no bar line after {where}")
    if system.final:
        test.assertGreaterEqual(rendering.column_cover(end - THICK_LINE / 2, staff_top, bottom),
                                0.99, f"no final double bar at {end:.1f} mm")


def page_number_box(height):
    """Where a page's number stands: left, right, top and bottom."""
    baseline = height - PAGE_NUMBER_BASELINE_ABOVE_FOOT
    return (*PAGE_NUMBER_BOX, baseline - 3.5, baseline + 0.5)


def check_margins(test, rendering, height, numbered=False):
    """No ink in the margins of a page of that height, but for the few
    hundredths of a millimetre by which the staff lines of the font reach
    past their glyph, so that no seam shows between glyphs, and the page's
    number where the page has one, which must be there."""
    ink = rendering.ink.copy()
    left, right, top, bottom_of_number = page_number_box(height)
    number = rendering.inked(left, right, top, bottom_of_number)
    if numbered:
        test.assertGreater(number, 30, "no page number")
        ink[rendering._rows(top, bottom_of_number), rendering._cols(left, right)] = False
    edge = round((MARGIN - STAFF_OVERHANG) * PIXELS_PER_MM)
    bottom = round((height - MARGIN) * PIXELS_PER_MM)
    outside = (ink[:edge].sum() + ink[bottom:].sum() + ink[:, :edge].sum()
               + ink[:, -edge:].sum())
    test.assertEqual(int(outside), 0, "ink in the margins")
