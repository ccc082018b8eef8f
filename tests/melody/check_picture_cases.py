"""Draws a few melodies as SVG and PDF with draw_melody and checks each
file with check_svg.py and check_pdf.py, and the numbers of both with
check_geometry.py.

Usage: check_picture_cases.py --draw PATH --rsvg-convert PATH --qpdf PATH
       --pdfinfo PATH --pdftoppm PATH
"""

import argparse
import os
import subprocess
import sys
import tempfile

import check_geometry
import check_pdf
import check_svg

# Name and notes: one line with empty bars, the empty melody, words of every
# kind, lines broken by the text, and a melody of sixteen lines, two A4
# pages.
CASES = [
    ("sos", "ddm/FFK/geg//aDADM//"),
    ("empty", ""),
    ("words", "d/,/Ah//\u00e9/?\u00ff/\u00e9/kln"),
    ("lines", "ddm/FFK/geg//|aDADM//|d/"),
    ("beams", "defga/klmn/dn/en/gg/dAd/defgahklm/" * 3),
    ("two-pages", "ddm/FFK//geg/,/aDADM/hKl/?/lmnNM/\u00e9/" * 13),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for tool in ("draw", "rsvg-convert", "qpdf", "pdfinfo", "pdftoppm"):
        parser.add_argument("--" + tool, required=True)
    args = parser.parse_args()
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        for name, notes in CASES:
            print(f"--- {name}: {notes!r}", flush=True)
            svg, pdf = (os.path.join(folder, name + suffix) for suffix in (".svg", ".pdf"))
            subprocess.run([args.draw, notes, svg, pdf], check=True, timeout=60)
            if not check_svg.check(args.rsvg_convert, notes, svg):
                failed.append(name + ".svg")
            if not check_pdf.check((args.qpdf, args.pdfinfo, args.pdftoppm), notes, pdf):
                failed.append(name + ".pdf")
            if not check_geometry.check(notes, svg, pdf):
                failed.append(name + " geometry")
    if failed:
        print("failed:", ", ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
