"""Checks that a word processor sets the program's output in "noty": runs
morsenotes both ways, converts each vystup.rtf to PDF with headless
LibreOffice, with noty.ttf installed only in a private font folder, and
reads with pdffonts that the PDF embeds "noty" and no font standing in for
it or for any character of the text.

Usage: check_pdf_embedding.py --program morsenotes --font noty.ttf
           --office soffice --pdffonts pdffonts
"""

import argparse
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from office import (base_font_name, make_rtf, matched_font_file, pdf_fonts,  # noqa: E402
                    private_font_environment, rtf_to_pdf)

ARGS = None
# name, vstup.txt, console answer
CASES = [
    ("text_to_notes", b"SOS 1", b"DO M\n"),
    ("morse_to_text", b"...././.-../.-../---///.--/---/.-./.-../-..//", b"Z M\n"),
]


class NotyInPdf(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="noty-pdf-")
        temp = Path(cls.temp.name)
        cls.rtfs = {}
        for name, text, answer in CASES:
            made = make_rtf(ARGS.program, temp / "run" / name, text, answer)
            cls.rtfs[name] = temp / "documents" / f"{name}.rtf"
            cls.rtfs[name].parent.mkdir(exist_ok=True)
            shutil.copy(made, cls.rtfs[name])
        cls.fonts_folder = temp / "fonts"
        cls.env = private_font_environment(ARGS.font, temp)
        pdfs = rtf_to_pdf(ARGS.office, list(cls.rtfs.values()), temp, cls.env)
        cls.fonts = {name: pdf_fonts(ARGS.pdffonts, pdf) for name, pdf in zip(cls.rtfs, pdfs)}

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_documents_ask_for_noty(self):
        for name, rtf in self.rtfs.items():
            with self.subTest(case=name):
                self.assertIn(rb"{\fonttbl\f0\fmodern noty;}", rtf.read_bytes())

    def test_fontconfig_takes_noty_from_the_private_folder(self):
        self.assertEqual(matched_font_file("noty", self.env).parent, self.fonts_folder)

    def test_pdf_embeds_noty_and_nothing_in_its_place(self):
        for name, fonts in self.fonts.items():
            with self.subTest(case=name):
                self.assertEqual([(base_font_name(f["name"]), f["emb"]) for f in fonts],
                                 [("noty", "yes")], fonts)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--program", "--font", "--office", "--pdffonts"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
