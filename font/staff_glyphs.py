"""The staff glyphs of "noty": twenty notes, the clef, the bar line and the
final double bar. Each one is a stretch of a five-line staff of the same
width, so that a row of them joins up into one staff.

Units are font units (1000 to the em). The staff space is 100 units; the
bottom line lies at 100, the top line at 500.
"""

import math

from outlines import add_fills, bezier_outline, draw, ellipse, rectangle, stroked

ADVANCE = 320
SPACE = 100
BOTTOM_LINE = 100
LINE_COUNT = 5
LINE_WIDTH = 14
OVERHANG = 4  # staff lines reach a little past the advance, so that no seam shows

# d' (just below the bottom line) and up by a step per letter to f'' on the top line.
NOTE_LETTERS = "defgahklmn"
MIDDLE_LINE_STEP = 5  # "h", on the middle line: from here on stems point down

HEAD_X = 150
HEAD_RX, HEAD_RY, HEAD_TILT = 64.0, 46.0, 20.0
HOLE_RX, HOLE_RY, HOLE_TILT = 50.0, 21.0, 32.0
STEM_WIDTH = 13
STEM_LENGTH = 350
# A stem starts this far from the head's centre, where the tilted head is
# widest, and reaches half a unit inside its edge, so that it joins cleanly.
STEM_START = 10
STEM_INSET = 0.5
BAR_WIDTH = 16
THICK_BAR_WIDTH = 56
DOUBLE_BAR_GAP = 28

# The eighth-note flag of an upward stem, as cubic pieces in a frame whose
# x runs right from the stem's left edge and whose y runs down from its top.
FLAG = [
    ((4, 40), (30, 62), (52, 90)),
    ((75, 120), (95, 160), (88, 215)),
    ((84, 245), (72, 270), (60, 292)),
    ((70, 255), (72, 220), (62, 190)),
    ((50, 160), (25, 140), (0, 125)),
]

CLEF_X = 150
# The treble clef's single stroke, in staff spaces around the g' line: from
# the inner end of the curl out round the g' line, up into the top loop, and
# down the spine to the hook below the staff.
CLEF_PATH = [
    (0.28, 0.22), (0.0, 0.45), (-0.38, 0.2), (-0.45, -0.35), (-0.05, -0.95),
    (0.6, -0.9), (0.95, -0.2), (0.82, 0.55), (0.2, 1.0), (-0.45, 1.5),
    (-0.72, 2.3), (-0.45, 3.15), (0.15, 3.95), (0.42, 3.75), (0.38, 3.2),
    (0.1, 2.4), (0.05, 1.2), (0.15, -0.2), (0.28, -1.4), (0.26, -2.05),
    (0.0, -2.4), (-0.35, -2.3), (-0.42, -2.0),
]
CLEF_PEN = 22
CLEF_HEAVY = (3, 7)  # the stretch of the curl drawn with the broad pen
CLEF_HEAVY_PEN = 40
CLEF_BALLS = [((-0.27, -2.0), 0.2), ((0.28, 0.22), 0.14)]


def staff_line_heights():
    return [BOTTOM_LINE + i * SPACE for i in range(LINE_COUNT)]


def note_height(step):
    """Height of the head centre of the note letter at the given step, 0 for d'."""
    return BOTTOM_LINE - SPACE / 2 + step * SPACE / 2


def _staff(right_overhang=OVERHANG):
    half = LINE_WIDTH / 2
    return [rectangle(-OVERHANG, y - half, ADVANCE + right_overhang, y + half)
            for y in staff_line_heights()]


def _head_half_width():
    tilt = math.radians(HEAD_TILT)
    return math.hypot(HEAD_RX * math.cos(tilt), HEAD_RY * math.sin(tilt))


def _flag(stem_left, stem_end, hangs_down):
    """The flag at the end of a stem: it hangs from the top of an upward
    stem, and rises, turned over, from the lower end of a downward one."""
    sign = 1 if hangs_down else -1

    def place(point):
        return (stem_left + point[0], stem_end - sign * point[1])

    return bezier_outline(place((0, 0)), [tuple(place(p) for p in piece) for piece in FLAG])


def _stem_and_flag(head_y, stem_down, flagged):
    half_width = _head_half_width()
    if stem_down:
        left = HEAD_X - half_width + STEM_INSET
        top, bottom = head_y - STEM_START, head_y - STEM_LENGTH
        end = bottom
    else:
        left = HEAD_X + half_width - STEM_WIDTH - STEM_INSET
        bottom, top = head_y + STEM_START, head_y + STEM_LENGTH
        end = top
    parts = [rectangle(left, bottom, left + STEM_WIDTH, top)]
    if flagged:
        parts.append(_flag(left, end, hangs_down=not stem_down))
    return parts


def draw_note(glyph, step, short):
    """A short note is an eighth (black head, stem, flag), a long one a half
    note (open head, stem)."""
    head_y = note_height(step)
    stem_down = step >= MIDDLE_LINE_STEP
    head = ellipse(HEAD_X, head_y, HEAD_RX, HEAD_RY, HEAD_TILT)
    hole = [] if short else [ellipse(HEAD_X, head_y, HOLE_RX, HOLE_RY, HOLE_TILT)]
    draw(glyph, fills=[head] + _stem_and_flag(head_y, stem_down, flagged=short), holes=hole)
    add_fills(glyph, _staff())


def _bar(x_right, width):
    half = LINE_WIDTH / 2
    top = staff_line_heights()[-1] + half
    return rectangle(x_right - width, BOTTOM_LINE - half, x_right, top)


def draw_bar_line(glyph):
    draw(glyph, fills=_staff() + [_bar((ADVANCE + BAR_WIDTH) / 2, BAR_WIDTH)])


def draw_final_bar(glyph):
    thin_right = ADVANCE - THICK_BAR_WIDTH - DOUBLE_BAR_GAP
    draw(glyph, fills=_staff(right_overhang=0)
         + [_bar(thin_right, BAR_WIDTH), _bar(ADVANCE, THICK_BAR_WIDTH)])


def draw_clef(glyph):
    points = [(CLEF_X + x * SPACE, BOTTOM_LINE + SPACE + y * SPACE) for x, y in CLEF_PATH]
    heavy = stroked(glyph, [[("spline", points) + CLEF_HEAVY]], CLEF_HEAVY_PEN)
    balls = [ellipse(CLEF_X + x * SPACE, BOTTOM_LINE + SPACE + y * SPACE, r * SPACE, r * SPACE)
             for (x, y), r in CLEF_BALLS]
    draw(glyph, strokes=[[("spline", points)]], pen=CLEF_PEN, fills=heavy + balls + _staff())


def draw_staff_glyphs(font):
    for step, letter in enumerate(NOTE_LETTERS):
        for char, short in ((letter, True), (letter.upper(), False)):
            glyph = font.createChar(ord(char))
            draw_note(glyph, step, short)
            glyph.width = ADVANCE
    for char, drawing in (("+", draw_clef), ("/", draw_bar_line), ("*", draw_final_bar)):
        glyph = font.createChar(ord(char))
        drawing(glyph)
        glyph.width = ADVANCE

