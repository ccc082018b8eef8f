"""Checks through fontconfig, as the system sees the font once installed,
that noty.ttf is a TrueType font of the family "noty" with a glyph for each
note letter, the bar line, the clef and the final double bar, and for every
other printable ASCII character.

Usage: check_characters.py --fc-scan fc-scan noty.ttf
"""

import argparse
import subprocess
import sys
import unittest

SCAN = None
FONT = None
NOTE_LETTERS = "defgahklmn"
STAFF_CHARACTERS = NOTE_LETTERS + NOTE_LETTERS.upper() + "/+*"
PRINTABLE = "".join(chr(code) for code in range(0x20, 0x7F))


def _scan(element):
    run = subprocess.run([SCAN, "--format", "%{" + element + "}", FONT], capture_output=True,
                         text=True, timeout=60, check=True)
    return run.stdout


def _characters(charset):
    """The characters of a fontconfig charset: hexadecimal codes and ranges."""
    characters = set()
    for part in charset.split():
        first, _, last = part.partition("-")
        characters.update(chr(code) for code in range(int(first, 16), int(last or first, 16) + 1))
    return characters


class NotyCharacters(unittest.TestCase):
    def test_family_and_format(self):
        self.assertEqual(_scan("family"), "noty")
        self.assertEqual(_scan("fontformat"), "TrueType")

    def test_staff_characters_are_covered(self):
        covered = _characters(_scan("charset"))
        self.assertEqual(sorted(set(STAFF_CHARACTERS) - covered), [])

    def test_all_printable_ascii_is_covered(self):
        covered = _characters(_scan("charset"))
        self.assertEqual(sorted(set(PRINTABLE) - covered), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--fc-scan", required=True)
    parser.add_argument("font")
    args, rest = parser.parse_known_args()
    SCAN, FONT = args.fc_scan, args.font
    unittest.main(argv=[sys.argv[0]] + rest)
