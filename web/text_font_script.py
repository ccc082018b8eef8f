#!/usr/bin/env python3
"""Writes the page's script of the text font's outlines: the bytes of
melody/text_outlines.bin as a zlib stream in base64, the text of the
constant morsenotesTextFont, which the page hands to the core's worker. A
page opened from file:// can load a script beside it, but fetch no file.

Usage: text_font_script.py OUTLINES SCRIPT
"""

import base64
import sys
import zlib


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as file:
        packed = base64.b64encode(zlib.compress(file.read(), 9)).decode("ascii")
    with open(sys.argv[2], "w", encoding="ascii") as file:
        file.write("// The glyphs of the text font of the pictures (Liberation Sans; SIL Open Font\n"
                   "// License 1.1), melody/text_outlines.bin as zlib in base64.\n"
                   f'const morsenotesTextFont = "{packed}";\n')


if __name__ == "__main__":
    main()
