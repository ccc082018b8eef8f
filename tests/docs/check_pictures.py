#!/usr/bin/env python3
"""Checks that the committed pictures of the SOS example are what
tools/make-pictures makes of the built program today: the SVG byte for byte,
the PNG pixel for pixel but for the slight shading differences that another
version of rsvg-convert may give the edges. Run them again with
tools/make-pictures when the pictures change on purpose.

Usage: check_pictures.py --program PROGRAM --source FOLDER"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

SVG = "sos-notes.svg"
PNG = "sos-notes-svg.png"
# Edge shading differs by a few levels between renderer versions; a moved or
# missing glyph changes whole strokes.
LARGEST_SHADING_DIFFERENCE = 48


def pixels(path):
    with Image.open(path) as picture:
        return numpy.asarray(picture.convert("RGBA"), dtype=numpy.int16)


def faults_of_png(made, committed):
    made_pixels, committed_pixels = pixels(made), pixels(committed)
    if made_pixels.shape != committed_pixels.shape:
        return [f"docs/{PNG} is {committed_pixels.shape[1]}x{committed_pixels.shape[0]}, "
                f"rsvg-convert makes {made_pixels.shape[1]}x{made_pixels.shape[0]}"]
    largest = int(numpy.abs(made_pixels - committed_pixels).max())
    if largest > LARGEST_SHADING_DIFFERENCE:
        return [f"docs/{PNG} differs from the rendering of today's SVG by {largest} levels"]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    arguments = parser.parse_args()
    committed = os.path.join(arguments.source, "docs")

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([os.path.join(arguments.source, "tools", "make-pictures"),
                        os.path.abspath(arguments.program), folder], check=True, timeout=120)
        with open(os.path.join(folder, SVG), "rb") as made, \
                open(os.path.join(committed, SVG), "rb") as kept:
            faults = [] if made.read() == kept.read() else [
                f"docs/{SVG} is not what the program writes today"]
        faults += faults_of_png(os.path.join(folder, PNG), os.path.join(committed, PNG))

    for fault in faults:
        print(fault)
    if faults:
        print("tools/make-pictures writes them again")
        sys.exit(1)
    print("picture checks passed")


if __name__ == "__main__":
    main()
