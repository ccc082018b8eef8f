"""The layout rules of the melody pictures, as a model of their own: which
bars each line of staff holds and where it lies, and checks of a rendering
against that model where the pixels show the rules (ink on the five staff
lines, a clef at the start of each line, every bar line where a bar ends, the
staff ending on a bar line, half rests in empty bars, words above theirs).

The notes are given in the letters of the RTF body: a note letter is a note,
"/" ends a bar, "|" after a "/" is a line break of the text, any other
character is words in its bar.
"""

import numpy

NOTE_LETTERS = set("defgahklmnDEFGAHKLMN")
PIXELS_PER_MM = 10  # renderings at 254 dots an inch
DPI = 254

PAGE_WIDTH = 210.0
A4_HEIGHT = 297.0
MARGIN = 20.0
SPACE = 1.75  # a staff space: the staff is 7 mm high
STAFF_GLYPH = 320 * SPACE / 100  # the font's advance of every staff glyph
GLYPHS_PER_LINE = int((PAGE_WIDTH - 2 * MARGIN) // STAFF_GLYPH)
STAFF_DISTANCE = 17.5
ABOVE_STAFF = 7.0  # room for words and the clef above the first staff
HEADING = 11.5  # the title and the tempo mark above the first page's lines
# A page's number, centred below the lines of every A4 page but the first:
# its baseline 10 mm above the page's foot, its digits 3 mm tall.
PAGE_NUMBER_BASELINE_ABOVE_FOOT = 10.0
PAGE_NUMBER_BOX = (PAGE_WIDTH / 2 - 8, PAGE_WIDTH / 2 + 8)
LINES_PER_PAGE = int((A4_HEIGHT - 2 * MARGIN - HEADING) // STAFF_DISTANCE)

# Where the staff glyphs put ink, in millimetres from the glyph's left edge.
BAR_LINE_X = 160 * SPACE / 100
FINAL_THIN_X = 228 * SPACE / 100
FINAL_THICK_X = 292 * SPACE / 100
REST_X, REST_ABOVE_MIDDLE = 150 * SPACE / 100, 25 * SPACE / 100
CLEF_WIDTH = STAFF_GLYPH
STAFF_OVERHANG = 0.2


def bars(notes):
    """Each bar as (count of notes, whether it holds words); an empty melody
    is one empty bar."""
    pieces = notes.replace("|", "").split("/")
    found = pieces[:-1] + ([pieces[-1]] if pieces[-1] else [])
    return [(sum(c in NOTE_LETTERS for c in piece), any(c not in NOTE_LETTERS for c in piece))
            for piece in found or [""]]


def lines(notes):
    """The bars of each line: a line takes whole bars while its glyphs (the
    clef, each bar's notes or its rest, and its bar line) fit in the width,
    and a line break of the text ends it."""
    result = []
    for text_line in notes.split("|"):
        line, used = [], 1
        for bar in bars(text_line):
            glyphs = max(bar[0], 1) + 1
            if line and used + glyphs > GLYPHS_PER_LINE:
                result.append(line)
                line, used = [], 1
            line.append(bar)
            used += glyphs
        result.append(line)
    return result


def line_end(line):
    return MARGIN + STAFF_GLYPH * (1 + sum(max(count, 1) + 1 for count, _ in line))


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


def check_line(test, rendering, line, staff_top, last):
    """Checks one line of staff, its top line at staff_top, against the model."""
    bottom = staff_top + 4 * SPACE
    end = line_end(line)
    for k in range(5):
        y = staff_top + k * SPACE
        test.assertGreaterEqual(rendering.row_cover(y, MARGIN + 0.2, end - 0.2), 0.99,
                                f"staff line {k + 1} of the line at {staff_top} mm")
        test.assertEqual(rendering.row_cover(y, end + 0.5, PAGE_WIDTH - MARGIN), 0.0,
                         f"staff line {k + 1} runs on past {end:.1f} mm")
    clef = (MARGIN + 0.5, MARGIN + CLEF_WIDTH - 0.5)
    test.assertGreater(rendering.inked(*clef, staff_top - 2.5, staff_top - 0.5), 40,
                       f"no clef above the staff at {staff_top} mm")
    test.assertGreater(rendering.inked(*clef, bottom + 0.5, bottom + 2.5), 40,
                       f"no clef below the staff at {staff_top} mm")
    x = MARGIN + CLEF_WIDTH
    for number, (count, words) in enumerate(line):
        start, x = x, x + STAFF_GLYPH * max(count, 1)
        where = f"bar {number + 1} of the line at {staff_top} mm"
        if count == 0:
            test.assertGreater(rendering.inked(start + REST_X - 0.3, start + REST_X + 0.3,
                                               staff_top + 2 * SPACE - REST_ABOVE_MIDDLE - 0.1,
                                               staff_top + 2 * SPACE - REST_ABOVE_MIDDLE + 0.1),
                               20, f"no half rest in {where}")
        if words:
            middle = (start + x) / 2
            test.assertGreater(rendering.inked(middle - 3, middle + 3, staff_top - 6.7,
                                               staff_top - 2.0), 10, f"no words over {where}")
        if last and number == len(line) - 1:
            for offset in (FINAL_THIN_X, FINAL_THICK_X):
                test.assertGreaterEqual(rendering.column_cover(x + offset, staff_top, bottom),
                                        0.99, f"no final double bar after {where}")
        else:
            test.assertGreaterEqual(rendering.column_cover(x + BAR_LINE_X, staff_top, bottom),
                                    0.99, f"no bar line after {where}")
        x += STAFF_GLYPH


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
