"""Renders the README's SOS example as it shows in a word processor: runs
morsenotes on "SOS 1", converts its vystup.rtf with LibreOffice, with the
noty font installed in a private font folder, and saves the page as a PNG
cropped to the notes.

Usage: make_sos_picture.py --program morsenotes --font noty.ttf
           --office soffice --pdftoppm pdftoppm --output sos-notes.png
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from office import make_rtf, matched_font_file, private_font_environment, read_pgm, rtf_to_pdf

RESOLUTION = 150
MARGIN = 12  # pixels of white kept round the notes
INK = 200  # grey levels below this count as ink


def _ink_box(width, height, pixels):
    rows = [y for y in range(height) if min(pixels[y * width:(y + 1) * width]) < INK]
    if not rows:
        raise ValueError("the page is blank")
    columns = [x for x in range(width)
               if any(pixels[y * width + x] < INK for y in range(rows[0], rows[-1] + 1))]
    return columns[0], rows[0], columns[-1], rows[-1]


def _render(pdftoppm, pdf, stem, *options):
    subprocess.run([str(pdftoppm), "-r", str(RESOLUTION), "-f", "1", "-l", "1", "-singlefile",
                    *options, str(pdf), str(stem)], check=True, timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--program", "--font", "--office", "--pdftoppm", "--output"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="noty-picture-") as temp:
        temp = Path(temp)
        rtf = make_rtf(args.program, temp / "run", b"SOS 1", b"DO M\n")
        env = private_font_environment(args.font, temp)
        matched = matched_font_file("noty", env)
        if matched.parent != temp / "fonts":
            raise RuntimeError(f"fontconfig picks {matched} for noty, not the font under test")
        [pdf] = rtf_to_pdf(args.office, [rtf], temp, env)

        _render(args.pdftoppm, pdf, temp / "page", "-gray")
        width, height, pixels = read_pgm(temp / "page.pgm")
        left, top, right, bottom = _ink_box(width, height, pixels)
        x, y = max(0, left - MARGIN), max(0, top - MARGIN)
        w = min(width, right + MARGIN + 1) - x
        h = min(height, bottom + MARGIN + 1) - y
        _render(args.pdftoppm, pdf, temp / "crop", "-png", "-x", str(x), "-y", str(y),
                "-W", str(w), "-H", str(h))
        Path(args.output).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(temp / "crop.png", args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
