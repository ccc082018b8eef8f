#!/usr/bin/python3
"""The handout as an engraver would check it, on the program's own files for
a prose text of some 6,000 characters with paragraphs and a long generated
text, from the numbers that the SVG holds:

- no mark of one system comes nearer than two staff spaces to a mark of the
  next (shapes by their outlines, text by its em box);
- no system holds only rests unless its whole paragraph does;
- a beamed group whose inner note is nearer the beam than both its ends has
  a level beam, and its stems go the way of its note farthest from the
  middle line, or on a tie of the majority of its notes off the line;
- every system after the first shows the number of its first bar, which is
  the MusicXML score's measure there; the score starts a system exactly at
  those measures, and MuseScore's import of it puts its systems there too;
- a title of 10, 60 and 120 characters stays within the margins of the PDF
  (pdftotext's boxes).

Usage: check_handout.py --program PROGRAM --generate GENERATOR --musescore MSCORE
       --pdftotext PDFTOTEXT --texts FOLDER
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

SPACE = 1.75
MARGIN = 20.0
RIGHT_MARGIN = 190.0
MIDDLE_LINE = 2 * SPACE
POINTS_PER_MM = 72 / 25.4
# The SVG gives positions to a hundredth of a millimetre: two of them, and
# the outlines scaled from them.
ROUNDING = 0.025
# The em box of the pictures' text, as the engraving reserves it.
ASCII_ASCENT, TEXT_ASCENT, TEXT_DESCENT = 0.76, 0.93, 0.22

_DEFINITION = re.compile(r'<path id="(s\d+)" transform="scale\(([-\d.]+) ([-\d.]+)\)" d="([^"]*)"')
_ELEMENT = re.compile(
    r'<g transform="translate\(0 (?P<top>[-\d.]+)\)">|(?P<end></g>)'
    r'|<use (?:id="n\d+" )?xlink:href="#(?P<shape>s\d+)" x="(?P<ux>[-\d.]+)" y="(?P<uy>[-\d.]+)"/>'
    r'|<rect class="(?P<part>\w+)" x="(?P<rx>[-\d.]+)" y="(?P<ry>[-\d.]+)" '
    r'width="(?P<rw>[-\d.]+)" height="(?P<rh>[-\d.]+)"/>'
    r'|<path class="(?P<polygon>\w+)" d="(?P<pd>[^"]*)"/>'
    r'|<text x="(?P<tx>[-\d.]+)" y="(?P<ty>[-\d.]+)"[^>]*font-size="(?P<ts>[-\d.]+)"[^>]*>'
    r'(?P<text>[^<]*)</text>')
_NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def _pairs(data):
    numbers = [float(n) for n in _NUMBER.findall(data)]
    return list(zip(numbers[::2], numbers[1::2]))


class System:
    def __init__(self, top):
        self.top = top
        self.highest = self.lowest = top + 2 * SPACE
        self.heads = []  # (x, y) of each head, from the staff's top line
        self.beams = []  # the outer edge's two ends, from the staff's top line
        self.numbers = []
        self.staff_end = 0.0

    def reach(self, top, bottom):
        self.highest = min(self.highest, self.top + top)
        self.lowest = max(self.lowest, self.top + bottom)


def systems_of(svg):
    """The SVG's systems, each with how far its marks reach, its heads,
    beams, bar number and the end of its staff."""
    bounds = {}
    for name, scale_x, scale_y, data in _DEFINITION.findall(svg):
        ys = [y * float(scale_y) for _, y in _pairs(data)]
        bounds[name] = (min(ys), max(ys))
    systems, current = [], None
    for match in _ELEMENT.finditer(svg):
        if match.group("top") is not None:
            current = System(float(match.group("top")))
            systems.append(current)
        elif match.group("end") is not None:
            current = None
        elif current is None:
            continue
        elif match.group("shape"):
            low, high = bounds[match.group("shape")]
            y = float(match.group("uy"))
            current.reach(y + low, y + high)
            if "id=\"n" in match.group(0):
                current.heads.append((float(match.group("ux")), y))
        elif match.group("part"):
            y, height = float(match.group("ry")), float(match.group("rh"))
            current.reach(y, y + height)
            if match.group("part") == "staff":
                current.staff_end = max(current.staff_end,
                                        float(match.group("rx")) + float(match.group("rw")))
        elif match.group("polygon"):
            points = _pairs(match.group("pd"))
            current.reach(min(y for _, y in points), max(y for _, y in points))
            if match.group("polygon") == "beam":
                current.beams.append((points[0], points[1]))
        elif match.group("tx"):
            text, size, y = match.group("text"), float(match.group("ts")), float(match.group("ty"))
            ascent = ASCII_ASCENT if text.isascii() else TEXT_ASCENT
            current.reach(y - ascent * size, y + TEXT_DESCENT * size)
            if float(match.group("tx")) == MARGIN:
                current.numbers.append(int(text))
    return systems


def run(program, folder, arguments, text):
    with open(os.path.join(folder, "in.txt"), "wb") as entry:
        entry.write(text)
    subprocess.run(program + ["--to-notes", "-iin.txt", "-oout.rtf"] + arguments, cwd=folder,
                   check=True, timeout=600)


def least_distance(systems):
    return min((below.highest - above.lowest for above, below in zip(systems, systems[1:])),
               default=float("inf"))


def justified(system):
    return abs(system.staff_end - RIGHT_MARGIN) < 0.05


def rest_problems(systems):
    """A system without a head must be a whole paragraph: the one before it
    ends its paragraph, at its natural width, and so does it."""
    problems = []
    for k, system in enumerate(systems):
        if system.heads:
            continue
        if k > 0 and justified(systems[k - 1]):
            problems.append(f"system {k + 1} holds only rests after a system of its paragraph")
        if justified(system):
            problems.append(f"system {k + 1} holds only rests in the middle of its paragraph")
    return problems


def beam_problems(systems):
    problems = []
    groups = 0
    for number, system in enumerate(systems, 1):
        for (x0, y0), (x1, y1) in system.beams:
            heads = sorted(h for h in system.heads if x0 - 2.5 <= h[0] <= x1 + 0.1)
            if len(heads) < 2:
                continue
            groups += 1
            down = y0 > heads[0][1]
            first, last = heads[0][1], heads[-1][1]
            inner = [y for _, y in heads[1:-1]]
            nearer = [y for y in inner if (y > first and y > last if down else y < first and y < last)]
            if nearer and abs(y1 - y0) > 0.01:
                problems.append(f"system {number}: a concave group at {x0:.1f} mm has a slanted beam")
            steps = [round((MIDDLE_LINE - y) / (SPACE / 2)) for _, y in heads]
            above = [s for s in steps if s > 0]
            below = [-s for s in steps if s < 0]
            highest, lowest = max(above, default=0), max(below, default=0)
            wanted = highest > lowest if highest != lowest else len(above) >= len(below)
            if wanted != down:
                problems.append(f"system {number}: the stems of the group at {x0:.1f} mm go "
                                f"{'down' if down else 'up'}, steps {steps}")
    return groups, problems


def score_system_starts(score):
    starts = []
    for match in re.finditer(r'<measure number="(\d+)">\n<print new-(?:system|page)="yes"/>', score):
        starts.append(int(match.group(1)))
    return starts


def musescore_system_starts(musescore, score_path, folder):
    """The measures at which MuseScore's import starts each system but the
    first: where a measure's page or height differs from the one before."""
    positions = os.path.join(folder, "score.mpos")
    subprocess.run([musescore, "-o", positions, score_path], check=True, timeout=600,
                   capture_output=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    with open(positions, encoding="utf-8") as file:
        places = [(int(page), float(y)) for y, page in
                  re.findall(r'<element id="\d+" x="[-\d.]+" y="([-\d.]+)"[^>]* page="(\d+)"',
                             file.read())]
    return [k + 1 for k in range(1, len(places)) if places[k] != places[k - 1]]


def check_prose(args, folder, problems):
    with open(os.path.join(args.texts, "mill.txt"), "rb") as file:
        text = file.read()
    run(args.program, folder, ["--svg=out.svg", "--musicxml=out.musicxml",
                               "--title=The Mill by the River", "--tempo=96"], text)
    with open(os.path.join(folder, "out.svg"), encoding="utf-8") as file:
        systems = systems_of(file.read())
    with open(os.path.join(folder, "out.musicxml"), encoding="utf-8") as file:
        score = file.read()
    distance = least_distance(systems)
    print(f"prose: {len(systems)} systems, the least distance between two {distance:.2f} mm")
    if distance < 2 * SPACE - ROUNDING:
        problems.append(f"prose: two systems come {distance:.2f} mm near")
    problems += ["prose: " + p for p in rest_problems(systems)]
    groups, found = beam_problems(systems)
    print(f"prose: {groups} beamed groups")
    problems += ["prose: " + p for p in found]
    numbers = [system.numbers for system in systems]
    if numbers[0] or any(len(n) != 1 for n in numbers[1:]):
        problems.append("prose: not every system after the first shows one bar number")
    ours = [n[0] for n in numbers[1:] if n]
    if score_system_starts(score) != ours:
        problems.append("prose: the score's systems start elsewhere than the bar numbers")
    theirs = musescore_system_starts(args.musescore, os.path.join(folder, "out.musicxml"), folder)
    if theirs != ours:
        extra = sorted(set(theirs) - set(ours))
        missing = sorted(set(ours) - set(theirs))
        problems.append(f"prose: MuseScore starts systems at {extra} besides ours and not at "
                        f"{missing}")


def check_long_text(args, folder, problems):
    subprocess.run([args.generate, "text", str(100 * 1024), "7", os.path.join(folder, "in.txt")],
                   check=True, timeout=120)
    with open(os.path.join(folder, "in.txt"), "rb") as file:
        text = file.read()
    run(args.program, folder, ["--svg=long.svg"], text)
    with open(os.path.join(folder, "long.svg"), encoding="utf-8") as file:
        systems = systems_of(file.read())
    distance = least_distance(systems)
    print(f"100 KB: {len(systems)} systems, the least distance between two {distance:.2f} mm")
    if distance < 2 * SPACE - ROUNDING:
        problems.append(f"100 KB: two systems come {distance:.2f} mm near")
    problems += ["100 KB: " + p for p in rest_problems(systems)]


def check_titles(args, folder, problems):
    words = "Meet me at the mill by the river, bring a torch and the old map "
    for length in (10, 60, 120):
        title = (words * 3)[:length].strip()
        run(args.program, folder, ["--pdf=title.pdf", "--title=" + title], b"SOS")
        boxes = subprocess.run([args.pdftotext, "-bbox", os.path.join(folder, "title.pdf"), "-"],
                               check=True, capture_output=True, text=True).stdout
        for x_min, x_max in re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"',
                                       boxes):
            if float(x_min) < MARGIN * POINTS_PER_MM - 0.5 or \
                    float(x_max) > RIGHT_MARGIN * POINTS_PER_MM + 0.5:
                problems.append(f"a title of {length} characters passes the margins")
                break


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("program", "generate", "musescore", "pdftotext", "texts"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    args.program = [os.path.abspath(args.program)]
    problems = []
    with tempfile.TemporaryDirectory(prefix="morsenotes-handout-") as folder:
        check_prose(args, folder, problems)
        check_long_text(args, folder, problems)
        check_titles(args, folder, problems)
    for problem in problems[:40]:
        print("  " + problem)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
