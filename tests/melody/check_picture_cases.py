"""Draws a few melodies as SVG and PDF with draw_melody and checks each
file with check_svg.py and check_pdf.py, and the numbers of both with
check_geometry.py.

Usage: check_picture_cases.py --draw PATH --rsvg-convert PATH --qpdf PATH
       --pdfinfo PATH --pdftoppm PATH --pdffonts PATH --pdftotext PATH
"""

import argparse
import os
import subprocess
import sys
import tempfile

import check_geometry
import check_pdf
import check_svg

# Name, notes and title: one line with empty bars, the empty melody, words
# of every kind, lines broken by the text, a melody of sixteen lines, two A4
# pages, and words in Cyrillic, Greek and of characters that the text font
# lacks, under titles in Czech.
CASES = [
    ("sos", "ddm/FFK/geg//aDADM//", ""),
    ("empty", "", ""),
    ("words", "d/,/Ah//\u00e9/?\u00ff/\u00e9/kln", "\u0158eka, \u00fal, \u010derstv\u00e9 "
     "\u011b\u0161\u010d\u0159\u017e\u00fd\u00e1\u00ed\u00e9 \u016e\u0158"),
    ("lines", "ddm/FFK/geg//|aDADM//|d/", ""),
    ("beams", "defga/klmn/dn/en/gg/dAd/defgahklm/" * 3, ""),
    ("two-pages", "ddm/FFK//geg/,/aDADM/hKl/?/lmnNM/\u00e9/" * 13, ""),
    ("letters", "ddddddd\u041c\u043e\u0441\u043a\u0432\u0430/ddddddddSOS \u03b1\u03b2\u03b3/"
     "\u20ac/ddd\u5b57\u20ac\u00a7/\u5b57/\U0001f600//",
     "\u0160ifra \u010d. 3 \u2013 Star\u00e1 dub"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for tool in ("draw", "rsvg-convert", "qpdf", "pdfinfo", "pdftoppm", "pdffonts", "pdftotext"):
        parser.add_argument("--" + tool, required=True)
    args = parser.parse_args()
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        for name, notes, title in CASES:
            print(f"--- {name}: {notes!r} {title!r}", flush=True)
            svg, pdf = (os.path.join(folder, name + suffix) for suffix in (".svg", ".pdf"))
            subprocess.run([args.draw, notes, svg, pdf] + ([title] if title else []), check=True,
                           timeout=60)
            if not check_svg.check(args.rsvg_convert, notes, svg, title):
                failed.append(name + ".svg")
            tools = (args.qpdf, args.pdfinfo, args.pdftoppm, args.pdffonts, args.pdftotext)
            if not check_pdf.check(tools, notes, pdf, title, svg):
                failed.append(name + ".pdf")
            if not check_geometry.check(notes, svg, pdf):
                failed.append(name + " geometry")
    if failed:
        print("failed:", ", ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
