"""Checks the layout of the notes on the numbers that the SVG and the PDF
hold, against the model of picture_layout.py: each system's five staff lines
from the left margin to where the model ends the system (the right margin
for a system broken for want of room, within a hundredth of a millimetre),
its bar lines where the model puts them, a beam over exactly each run of
eighths of a letter with every stem of the group meeting the beam's outer
edge, no two heads touching; and the PDF's shapes at the same places across
the page as the SVG's.

Usage: check_geometry.py NOTES FILE.svg FILE.pdf
"""

import re
import sys
import unittest

import melody_description as md
import picture_layout as layout

TOLERANCE = 0.015  # millimetres: the files give positions to a hundredth
POINTS_PER_MM = 72 / 25.4
HEAD_WIDTH = 1.23 * layout.SPACE

_PATH = re.compile(r'<path class="(\w+)" d="([^"]*)"/>')
_RECT = re.compile(r'<rect class="(\w+)" x="([-\d.]+)" y="([-\d.]+)" width="([-\d.]+)" '
                   r'height="([-\d.]+)"/>')
_SYSTEM = re.compile(r'<g transform="translate\(0 ([-\d.]+)\)">')
_HEAD = re.compile(r'<use id="n(\d+)" xlink:href="#s\d+" x="([-\d.]+)" y="([-\d.]+)"/>')
_NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def _points(data):
    numbers = [float(n) for n in _NUMBER.findall(data)]
    return list(zip(numbers[::2], numbers[1::2]))


def svg_systems(text):
    """The SVG's systems in order: each its polygons by part and its heads,
    a system ending with its five staff lines."""
    systems, current = [], {"polygons": [], "heads": []}
    items = sorted([(m.start(), "system", m) for m in _SYSTEM.finditer(text)]
                   + [(m.start(), "path", m) for m in _PATH.finditer(text)]
                   + [(m.start(), "rect", m) for m in _RECT.finditer(text)]
                   + [(m.start(), "head", m) for m in _HEAD.finditer(text)])
    staff_lines, top = 0, 0.0
    for _, kind, match in items:
        if kind == "system":
            top = float(match.group(1))
            continue
        if kind == "head":
            current["heads"].append((int(match.group(1)), float(match.group(2)),
                                     float(match.group(3)) + top))
            continue
        if kind == "rect":
            x, y, width, height = (float(v) for v in match.groups()[1:])
            part, corners = match.group(1), [(x, y), (x + width, y), (x + width, y + height),
                                              (x, y + height)]
        else:
            part, corners = match.group(1), _points(match.group(2))
        current["polygons"].append((part, [(x, y + top) for x, y in corners]))
        staff_lines = staff_lines + 1 if part == "staff" else 0
        if staff_lines == 5:
            systems.append(current)
            current, staff_lines = {"polygons": [], "heads": []}, 0
    return systems


def pdf_polygons(data):
    """The corners of every filled polygon and rectangle of the PDF's content
    streams."""
    polygons = []
    for stream in re.findall(rb"stream\n(.*?)endstream", data, re.DOTALL):
        corners = []
        for line in stream.decode("latin-1").splitlines():
            fields = line.split()
            if len(fields) == 6 and fields[4:] == ["re", "f"]:
                x, y, width, height = (float(v) for v in fields[:4])
                polygons.append([(x, y), (x + width, y), (x + width, y + height),
                                 (x, y + height)])
            elif len(fields) == 3 and fields[2] in ("m", "l"):
                corners.append((float(fields[0]), float(fields[1])))
            elif line == "h f":
                polygons.append(corners)
                corners = []
    return polygons


def beamed_groups(bar):
    """The beamed groups of a bar, by the melody's own rules."""
    return sum(beam == "begin" for beam, _ in md.beams_and_stems(bar.notes))


class Geometry(unittest.TestCase):
    NOTES = SVG = PDF = None

    @classmethod
    def setUpClass(cls):
        with open(cls.SVG, encoding="utf-8") as file:
            cls.svg = file.read()
        with open(cls.PDF, "rb") as file:
            cls.pdf = file.read()
        cls.model = layout.lines(cls.NOTES)
        cls.systems = svg_systems(cls.svg)

    def parts(self, system, part):
        return [corners for name, corners in system["polygons"] if name == part]

    def test_each_system_has_one_staff_where_the_model_ends_it(self):
        self.assertEqual(len(self.systems), len(self.model))
        for number, (system, model) in enumerate(zip(self.systems, self.model)):
            for corners in self.parts(system, "staff"):
                xs = [x for x, _ in corners]
                self.assertAlmostEqual(min(xs), layout.MARGIN, delta=TOLERANCE, msg=number)
                self.assertAlmostEqual(max(xs), model.staff_end, delta=TOLERANCE, msg=number)
                self.assertLessEqual(max(xs), layout.PAGE_WIDTH - layout.MARGIN + TOLERANCE)

    def test_bar_lines_stand_where_the_model_ends_each_bar(self):
        for number, (system, model) in enumerate(zip(self.systems, self.model)):
            lefts = sorted(min(x for x, _ in corners) for corners in self.parts(system, "bar"))
            expected = [bar_line for _, bar_line, _ in model.bars]
            if model.final:
                expected.append(model.staff_end - layout.THICK_LINE)
            self.assertEqual(len(lefts), len(expected), number)
            for found, wanted in zip(lefts, expected):
                self.assertAlmostEqual(found, wanted, delta=TOLERANCE, msg=number)

    def test_a_beam_over_each_run_of_eighths_meets_every_stem(self):
        for number, (system, model) in enumerate(zip(self.systems, self.model)):
            beams = self.parts(system, "beam")
            self.assertEqual(len(beams), sum(beamed_groups(bar) for _, _, bar in model.bars),
                             number)
            stems = self.parts(system, "stem")
            for beam in beams:
                (x0, y0), (x1, y1) = beam[0], beam[1]
                under = [s for s in stems if x0 - TOLERANCE <= s[0][0] and s[1][0] <= x1 + TOLERANCE]
                self.assertGreaterEqual(len(under), 2, number)
                for stem in under:
                    middle = (stem[0][0] + stem[1][0]) / 2
                    edge = y0 + (y1 - y0) * (middle - x0) / (x1 - x0)
                    ends = [y for _, y in stem]
                    self.assertLess(min(abs(y - edge) for y in ends), TOLERANCE, number)

    def test_no_two_heads_touch(self):
        for number, system in enumerate(self.systems):
            xs = [x for _, x, _ in system["heads"]]
            for left, right in zip(xs, xs[1:]):
                self.assertGreater(right - left, HEAD_WIDTH + 0.2 * layout.SPACE, number)

    def test_the_pdf_draws_the_same_shapes_across_the_page(self):
        svg_xs = sorted(round(x, 1) for _, corners in
                        (p for s in self.systems for p in s["polygons"]) for x, _ in corners)
        pdf_xs = sorted(round(x / POINTS_PER_MM, 1) for corners in pdf_polygons(self.pdf)
                        for x, _ in corners)
        self.assertEqual(len(svg_xs), len(pdf_xs))
        for svg_x, pdf_x in zip(svg_xs, pdf_xs):
            self.assertAlmostEqual(svg_x, pdf_x, delta=0.11)


def check(notes, svg, pdf):
    """Runs the checks; True when all pass."""
    Geometry.NOTES, Geometry.SVG, Geometry.PDF = notes, svg, pdf
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(Geometry)
    return unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(0 if check(*sys.argv[1:]) else 1)
