"""The text of the melody pictures as their files set it: the characters
that the title, the tempo mark, the words and the page numbers call for,
where each character stands in the SVG and in the PDF (read through qpdf's
JSON), and whether a rendering shows the text font's box at a place.
text_metrics.h gives the font's widths and its box.
"""

import base64
import html
import json
import os
import re
import subprocess

import picture_layout as layout

FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
POINTS_PER_MM = 72 / 25.4
A4_POINTS = layout.A4_HEIGHT * POINTS_PER_MM


def _metrics():
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "melody",
                          "text_metrics.h")
    with open(header, encoding="ascii") as file:
        text = file.read()

    def number(name):
        return int(re.search(rf"\b{name} = (-?\d+);", text).group(1))

    outline = re.search(r'BoxOutline =\s*"([^"]*)"', text).group(1)
    return number("BoxWidth"), number("UnitsPerEm"), outline


BOX_WIDTH, UNITS_PER_EM, BOX_OUTLINE = _metrics()


def lacks(character):
    """Whether the text font lacks the character, which shows as its box."""
    return ord(character) not in layout.TEXT_WIDTHS


def advance(character):
    """In thousandths of the em."""
    return BOX_WIDTH if lacks(character) else layout.TEXT_WIDTHS[ord(character)]


def expected_tokens(notes, title, pages):
    """The words, split at spaces, that the pictures' text reads as: the
    title's, the tempo mark's, each bar's words, the bar numbers of the
    systems after the first and the numbers of the pages after the first."""
    systems = layout.lines(notes)
    words = [bar.words for system in systems for _, _, bar in system.bars]
    return sorted(" ".join([title, "= 120"] + words).split()
                  + [str(n) for n in layout.measures_of(systems)[1:]]
                  + [str(page) for page in range(2, pages + 1)])


class Placed:
    """A character set at `x` on the baseline `y` (millimetres from the top
    left corner of its page) at `size` millimetres to the em."""

    def __init__(self, page, character, x, y, size):
        self.page, self.character, self.x, self.y, self.size = page, character, x, y, size

    def __repr__(self):
        return f"{self.character!r}@{self.page}:{self.x:.3f},{self.y:.3f}/{self.size:.3f}"


def _run_of(page, text, x, y, size):
    placed = []
    for character in text:
        placed.append(Placed(page, character, x, y, size))
        x += advance(character) * size / 1000
    return placed


_SVG_ITEM = re.compile(
    r'<g transform="translate\(0 ([-\d.]+)\)">|</g>'
    r'|<text x="([-\d.]+)" y="([-\d.]+)" font-family="([^"]*)" font-size="([\d.]+)"'
    r' xml:space="preserve">([^<]*)</text>'
    r'|<path transform="translate\(([-\d.]+) ([-\d.]+)\) scale\(([\d.]+) (-[\d.]+)\)"'
    r' d="([^"]*)"/>')


def svg_text(svg):
    """The SVG's characters in order, each box standing for the character
    U+FFFD; the font families of its texts; the boxes' own scales and
    outlines."""
    placed, families, boxes, top = [], set(), [], 0.0
    for match in _SVG_ITEM.finditer(svg):
        group = match.group
        if group(0).startswith("<g"):
            top = float(group(1))
        elif group(0) == "</g>":
            top = 0.0
        elif group(0).startswith("<text"):
            families.add(group(4))
            placed += _run_of(0, html.unescape(group(6)), float(group(2)), float(group(3)) + top,
                              float(group(5)))
        else:
            x, y, scale = float(group(7)), float(group(8)) + top, float(group(9))
            boxes.append((scale, -float(group(10)), group(11)))
            placed.append(Placed(0, "\ufffd", x, y, scale * UNITS_PER_EM))
    return placed, families, boxes


class PdfText:
    """The PDF's objects as qpdf reads them, its text font's parts and the
    characters that its pages set."""

    def __init__(self, qpdf, pdf):
        done = subprocess.run([qpdf, "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                               "--decode-level=none", pdf], capture_output=True, check=True,
                              timeout=300)
        self.objects = json.loads(done.stdout)["qpdf"][1]
        self.fonts = [o["value"] for o in self.objects.values()
                      if isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Font"
                      and o["value"].get("/Subtype") == "/Type0"]
        font = self.fonts[0]
        cid_font = self.value(font["/DescendantFonts"][0])
        self.cid_font = cid_font
        self.descriptor = self.value(cid_font["/FontDescriptor"])
        self.program = self.stream(self.descriptor["/FontFile2"])
        glyph_map = self.stream(cid_font["/CIDToGIDMap"])
        self.glyphs = [int.from_bytes(glyph_map[k:k + 2], "big")
                       for k in range(0, len(glyph_map), 2)]
        self.characters = {}
        cmap = self.stream(font["/ToUnicode"]).decode("ascii")
        for block in re.findall(r"beginbfchar\n(.*?)endbfchar", cmap, re.DOTALL):
            for code, text in re.findall(r"^<([0-9A-F]{4})> <([0-9A-F]+)>$", block, re.MULTILINE):
                self.characters[int(code, 16)] = bytes.fromhex(text).decode("utf-16-be")
        self.widths = {}
        first, widths = cid_font["/W"] if cid_font["/W"] else (1, [])
        for k, width in enumerate(widths):
            self.widths[first + k] = width

    def value(self, reference):
        return self.objects["obj:" + reference]["value"]

    def stream(self, reference):
        return base64.b64decode(self.objects["obj:" + reference]["stream"]["data"])

    def placed(self):
        """The characters of the pages' text objects, each where the font's
        widths put it."""
        tree = next(o["value"] for o in self.objects.values()
                    if isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Pages")
        placed = []
        for number, page in enumerate(tree["/Kids"]):
            content = self.stream(self.value(page)["/Contents"]).decode("latin-1")
            shift = 0.0
            for line in content.splitlines():
                system = re.fullmatch(r"q 1 0 0 1 0 ([-\d.]+) cm", line)
                text = re.fullmatch(r"BT /F1 ([\d.]+) Tf ([-\d.]+) ([-\d.]+) Td <([0-9A-F]*)> Tj ET",
                                    line)
                if system:
                    shift = float(system.group(1))
                elif line == "Q":
                    shift = 0.0
                elif text:
                    size, x, y = (float(v) for v in text.groups()[:3])
                    codes = [int(text.group(4)[k:k + 4], 16)
                             for k in range(0, len(text.group(4)), 4)]
                    for code in codes:
                        placed.append(Placed(number, self.characters[code], x / POINTS_PER_MM,
                                             (A4_POINTS - y - shift) / POINTS_PER_MM,
                                             size / POINTS_PER_MM))
                        x += self.widths[code] * size / 1000
        return placed


def _outline_boxes():
    """The box's outer and inner rectangles in font units: left, bottom,
    right, top."""
    boxes = []
    for contour in BOX_OUTLINE.split("Z")[:-1]:
        numbers = [int(n) for n in re.findall(r"-?\d+", contour)]
        xs, ys = numbers[::2], numbers[1::2]
        boxes.append((min(xs), min(ys), max(xs), max(ys)))
    return boxes


def shows_box(ink, pixels_per_mm, placed):
    """Whether the rendering (ink by row and column) shows the box at the
    character's place: the middle line of each side of its frame inked all
    along, and nothing inside it."""
    (left, bottom, right, top), (inner_left, inner_bottom, inner_right, inner_top) = \
        _outline_boxes()
    unit = placed.size / UNITS_PER_EM * pixels_per_mm

    def column(units):
        return round(placed.x * pixels_per_mm + units * unit)

    def row(units):
        return round(placed.y * pixels_per_mm - units * unit)

    middles = [(left + inner_left) / 2, (inner_right + right) / 2,
               (bottom + inner_bottom) / 2, (inner_top + top) / 2]
    rows = slice(row(middles[3]), row(middles[2]) + 1)
    columns = slice(column(middles[0]), column(middles[1]) + 1)
    sides = [ink[rows, column(middles[0])], ink[rows, column(middles[1])],
             ink[row(middles[2]), columns], ink[row(middles[3]), columns]]
    inside = ink[row(inner_top) + 1:row(inner_bottom) - 1,
                 column(inner_left) + 1:column(inner_right) - 1]
    return all(side.mean() > 0.9 for side in sides) and inside.size > 0 and inside.mean() < 0.02
