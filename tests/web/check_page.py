#!/usr/bin/env python3
"""Opens the page from file:// in headless Chromium and uses it as a person
would: types a text, converts it, and compares the picture shown and every
downloaded file with the native program's bytes; converts Morse to text; a
word too long shows its line and keeps the text; Play schedules as many
notes as the melody has; a spaced clue decodes without a choice, a Morse
failure says which notation it read, and the notation and the alphabet
chosen give the program's key; the Czech switch changes the labels; a hostile
text runs nothing and shows as text; the page works from the keyboard,
and from a static web server as well as from file://; served, its service
worker keeps its files, so that it opens and converts with the server gone
and a new build's worker replaces the cache, it asks for nothing but its own
files, and its manifest makes it installable. The key stays hidden until it
is shown; the page prints the puzzle sheet alone, set as the PDF sets it,
and the key on a page of its own only when asked; the box clears and keeps
the result; an empty text converts to nothing; each download says what it
is for. In each of its states, in English and in Czech, axe-core finds no
violation and the live region says what happened; Tab goes through the
controls in order with a visible focus, and out of the page. Served, the page
listens to Chromium's fake microphone playing our WAV file and reads the
text back; a refused or missing microphone shows its line; from file://
Listen is off, with the line why.
On a phone the notes are set for its width, and Convert and then the notes
come into view. Every kind of failure that the core lists has the page's
words in English and Czech, and the failures that the page can meet show
in Czech, naming the text or the opened file.
Selenium belongs to Debian's Python: run with /usr/bin/python3.

    check_page.py --program PROGRAM --page FOLDER [--pictures FOLDER]
"""

import argparse
import base64
import functools
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import threading
import time
import wave
import random
import zlib

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

WAIT_SECONDS = 30
TEXT = "Meet at the old oak. Bring a torch, 2 ropes!"
MORSE = "--/./././-//.-/-//-/...././/---/.-../-..//---/.-/-.-/.-.-.-//"
HOSTILE = "<script>alert(1)</script> \" & ]]> <img src=x onload=alert(2)> oak"
NOTE_FILES = ["vystup.rtf", "noty.mid", "noty.musicxml", "noty.svg", "noty.pdf", "klic.txt"]
AXE_VERSION = "4.10.3"


def browser(downloads, log_requests=False, flags=()):
    options = webdriver.ChromeOptions()
    logs = {"browser": "ALL"}
    if log_requests:
        logs["performance"] = "ALL"
    options.set_capability("goog:loggingPrefs", logs)
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,1600") + tuple(flags):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"the page never showed {what}")


def native_outputs(program, text, arguments, names):
    with tempfile.TemporaryDirectory(prefix="morsenotes-page-") as folder:
        with open(os.path.join(folder, "vstup.txt"), "wb") as entry:
            entry.write(text.encode("utf-8"))
        subprocess.run([program] + arguments, cwd=folder, check=True)
        found = {}
        for name in names:
            with open(os.path.join(folder, name), "rb") as entry:
                found[name] = entry.read()
        return found


def convert(driver, text, direction="notes"):
    driver.find_element(By.CSS_SELECTOR, f"input[name=direction][value={direction}]").click()
    box = driver.find_element(By.ID, "text")
    box.clear()
    box.send_keys(text)
    driver.execute_script("document.getElementById('result').hidden = true;"
                          "document.getElementById('failure').textContent = '';")
    driver.find_element(By.ID, "convert").click()
    wait_for(lambda: driver.find_element(By.ID, "failure").text
             or driver.find_element(By.ID, "result").is_displayed(), "a result")


def decoded_after(driver, button):
    """The decoded text after pressing `button`, once a result or a failure
    shows."""
    driver.find_element(By.ID, button).click()
    wait_for(lambda: driver.find_element(By.ID, "failure").text
             or driver.find_element(By.ID, "result").is_displayed(), "a result")
    return driver.find_element(By.ID, "decoded").text.strip()


def set_text(driver, text):
    driver.execute_script("const box = document.getElementById('text'); box.value = arguments[0];"
                          "box.dispatchEvent(new Event('input'));", text)


def choose(driver, notation="", alphabet="basic"):
    Select(driver.find_element(By.ID, "notation")).select_by_value(notation)
    Select(driver.find_element(By.ID, "alphabet")).select_by_value(alphabet)


def notation_problems(driver, program):
    """Morse as other tools write it, the failures that name the notation
    read, and the key in the notation and alphabet chosen."""
    problems = []
    clue = ".... . .-.. .-.. --- / .-- --- .-. .-.. -.."
    convert(driver, clue, "text")
    if driver.find_element(By.ID, "decoded").text.strip() != "Hello world":
        problems.append(f"a spaced clue decodes as {driver.find_element(By.ID, 'decoded').text!r}")
    convert(driver, ".- " * 49, "text")
    line = driver.find_element(By.ID, "failure").text
    if line != ("Read as Morse with letters apart by a blank: the text, line 1: "
                "a Morse word of more than 48 letters"):
        problems.append(f"a spaced word too long shows {line!r}")
    convert(driver, ".-/-...//\n-.-. -..", "text")
    line = driver.find_element(By.ID, "failure").text
    if not line.startswith("The Morse's notation cannot be told: choose it under") \
            or not line.endswith('the text, line 2: the Morse can be read in two notations: '
                                 '"/" after each letter, or letters apart by a blank'):
        problems.append(f"Morse in two notations shows {line!r}")
    choose(driver, "slashes")
    convert(driver, clue, "text")
    line = driver.find_element(By.ID, "failure").text
    if not line.startswith('Read as Morse with "/" after each letter: the text, line 1:'):
        problems.append(f"a spaced clue read as slashes shows {line!r}")
    text = "Chata. CHATA <SK> 12.345"
    for notation, alphabet in (("spaces", "czech"), ("lines", "itu")):
        choose(driver, notation, alphabet)
        convert(driver, text)
        options = ["--to-notes", "--morse=klic.txt", f"--notation={notation}",
                   f"--alphabet={alphabet}"]
        key = native_outputs(program, text, options, ["klic.txt"])["klic.txt"].decode()
        if driver.find_element(By.ID, "key").get_attribute("textContent") != key:
            problems.append(f"the key in {notation} under {alphabet} differs from the program's")
        convert(driver, key, "text")
        decoded = native_outputs(program, key, ["--to-text", "--plain", "-o", "text.txt",
                                                f"--alphabet={alphabet}"],
                                 ["text.txt"])["text.txt"].decode()
        if driver.find_element(By.ID, "decoded").text.strip() != decoded.strip():
            problems.append(f"the key in {notation} under {alphabet} decodes as "
                            f"{driver.find_element(By.ID, 'decoded').text!r}")
    choose(driver)
    return problems


def downloaded(folder, name):
    path = os.path.join(folder, name)
    wait_for(lambda: os.path.exists(path) and not os.path.exists(path + ".crdownload"),
             f"the download of {name}")
    time.sleep(0.2)
    with open(path, "rb") as entry:
        return entry.read()


def melody_problems(driver, program):
    """A melody file opened in Morse to text: our MIDI file, our score and a
    compressed one read back to the text, the Morse read shown, and the
    check's line, which names the first note of a changed score."""
    problems = []
    clue = "Meet at the old oak."
    files = native_outputs(program, clue, ["--to-notes", "-o", "vystup.rtf", "--midi=noty.mid",
                                           "--musicxml=noty.musicxml", "--morse=klic.txt",
                                           "--wav=noty.wav"],
                           ["noty.mid", "noty.musicxml", "klic.txt", "noty.wav"])
    with tempfile.TemporaryDirectory(prefix="morsenotes-page-melody-") as folder:
        container = ('<?xml version="1.0" encoding="UTF-8"?><container><rootfiles>'
                     '<rootfile full-path="score.musicxml"/></rootfiles></container>')
        with zipfile.ZipFile(os.path.join(folder, "noty.mxl"), "w") as archive:
            archive.writestr("META-INF/container.xml", container, zipfile.ZIP_DEFLATED)
            archive.writestr("score.musicxml", files["noty.musicxml"], zipfile.ZIP_DEFLATED)
        changed = files["noty.musicxml"].replace(b"<step>D</step>", b"<step>C</step>", 1)
        for name, data in (("noty.mid", files["noty.mid"]),
                           ("noty.musicxml", files["noty.musicxml"]),
                           ("zmena.musicxml", changed), ("noty.wav", files["noty.wav"])):
            with open(os.path.join(folder, name), "wb") as written:
                written.write(data)
        opened = [("noty.mid", "every pitch"), ("noty.musicxml", "every pitch"),
                  ("noty.mxl", "every pitch"),
                  ("zmena.musicxml", "its text: bar 1, note 1: C4 where the text gives D4"),
                  ("noty.wav", "every pitch")]
        # A recording in a format that the browser decodes, as a phone would
        # send it.
        if shutil.which("lame"):
            subprocess.run(["lame", "--quiet", "-b", "128", os.path.join(folder, "noty.wav"),
                            os.path.join(folder, "noty.mp3")], check=True)
            opened.append(("noty.mp3", "every pitch"))
        for name, check in opened:
            driver.execute_script("document.getElementById('opened').textContent = '';")
            driver.find_element(By.ID, "file").send_keys(os.path.join(folder, name))
            wait_for(lambda: driver.find_element(By.ID, "opened").text, f"{name} opened")
            if not driver.find_element(By.CSS_SELECTOR,
                                       "input[name=direction][value=text]").is_selected():
                problems.append(f"opening {name} did not choose Morse to text")
            driver.execute_script("document.getElementById('result').hidden = true;")
            decoded = decoded_after(driver, "convert")
            if decoded != clue:
                problems.append(f"{name} read as {decoded!r} "
                                f"{driver.find_element(By.ID, 'failure').text!r}")
            if driver.find_element(By.ID, "key").text.strip() != files["klic.txt"].decode().strip():
                problems.append(f"the Morse read from {name} differs from the key")
            line = driver.find_element(By.ID, "check").text
            if check not in line:
                problems.append(f"the check of {name} shows {line!r}")
        driver.find_element(By.ID, "text").clear()
        driver.find_element(By.ID, "text").send_keys("x")
    return problems


# Failures met from the page, in Czech: the kind's English words in the
# core, what is given (a text and the notation chosen, or a file opened),
# and the end of the line shown.
XML_NOTE = "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration></note>"
CZECH_FAILURES = [
    ("a word of more than 48 characters", ("notes", "", "x" * 60),
     "text, řádek 1: slovo o více než 48 znacích"),
    ("a Morse letter of more than 9 signs", ("text", "", "...........-/"),
     "text, řádek 1: písmeno morseovky o více než 9 tečkách a čárkách"),
    ("a Morse word of more than 48 letters", ("text", "", ".-/" * 49),
     "text, řádek 1: slovo morseovky o více než 48 písmenech"),
    ("a Morse letter of more than 9 signs (each letter's code must end with \"/\", each word with "
     "one more \"/\")", ("text", "slashes", ".- -... -.-. -.."),
     "text, řádek 1: písmeno morseovky o více než 9 tečkách a čárkách (kód každého písmene musí "
     "končit „/“ a každé slovo ještě jedním „/“)"),
    ("the Morse ends inside a letter (each letter's code must end with \"/\", each word with one "
     "more \"/\")", ("text", "slashes", ".- -..."),
     "text, řádek 1: morseovka končí uprostřed písmene (kód každého písmene musí končit „/“ a "
     "každé slovo ještě jedním „/“)"),
    ("the Morse ends inside a letter (no \"/\" after it)", ("text", "", ".-/\n-.-"),
     "text, řádek 2: morseovka končí uprostřed písmene (chybí za ním „/“)"),
    ("the Morse is written in %1 and in %2: give --notation=%1 or --notation=%2",
     ("text", "", ".-/-...//\n-.-. -.."),
     "text, řádek 2: morseovka se dá číst dvojím zápisem: „/“ za každým písmenem, nebo písmena "
     "oddělená mezerou"),
    ("a Morse letter of more than 9 signs", ("hadanka.txt", b"..........-/"),
     "hadanka.txt, řádek 1: písmeno morseovky o více než 9 tečkách a čárkách"),
    ("the MIDI file ends inside a chunk", ("kratka.mid", b"MThd\0\0\0\x02"),
     "kratka.mid: soubor MIDI končí uprostřed bloku"),
    ("the MIDI file is of format 2, whose tracks are sequences of their own",
     ("format.mid", b"MThd\0\0\0\x06\0\x02\0\x01\x01\xe0"),
     "format.mid: soubor MIDI je formátu 2, jehož stopy jsou samostatné sekvence"),
    ("the end tag </%1> ends %2",
     ("spatna.musicxml", b'<?xml version="1.0"?>\n<score-partwise>\n<part>\n</score-partwise>\n'),
     "spatna.musicxml: XML partitury je poškozené na řádku 4: koncová značka </score-partwise> "
     "ukončuje <part>"),
    ("a letter of more than 9 notes",
     ("pismeno.musicxml", ('<?xml version="1.0"?><score-partwise><part id="P1"><measure number="1">'
                           "<attributes><divisions>2</divisions></attributes>" + XML_NOTE * 10
                           + "</measure></part></score-partwise>").encode()),
     "pismeno.musicxml, takt 1: písmeno o více než 9 notách"),
    ("the WAV file has no fmt chunk", ("prazdna.wav", b"RIFF\x04\0\0\0WAVE"),
     "prazdna.wav: soubor WAV nemá blok fmt"),
    ("the WAV file has %1 channels: it is read of 1 to %2",
     ("kanaly.wav", b"RIFF\x1c\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x44\xac\0\0\x88\x58\x01\0"
                    b"\x02\0\x10\0"),
     "kanaly.wav: počet kanálů souboru WAV je 0: čte se 1 až 8"),
]


def czech_failure_problems(driver):
    """Every kind that the core lists has words in both languages, the same
    marks in each; the failures met from the page show in Czech."""
    problems = []
    kinds = driver.execute_async_script("const done = arguments[arguments.length - 1];"
                                        "run({ kinds: true }).then((answer) => done(answer.kinds));")
    unworded = driver.execute_script("""
        const kinds = arguments[0];
        const marks = (text) => [...new Set(text.match(/%[1-4NR]/g))].sort().join();
        const missing = kinds.flatMap((english, kind) => kind === 0 ? [] :
          ["en", "cs"].filter((language) => {
            const words = failureWords(kind, english, language);
            return !words || marks(words) !== marks(english);
          }).map((language) => language + ": " + english));
        return FAILURE_WORDS.cs.kinds.length === kinds.length ? missing
          : missing.concat(["the Czech kinds are not the core's"]);""", kinds)
    problems += [f"a kind without its words: {kind}" for kind in unworded]
    time_line = driver.execute_script("""return failureLine({ name: "vstup.txt", frame: 0,
        frameWords: "", kind: 0, words: "", place: "time", number: "0:42.5", note: "2",
        values: [] }, "cs", "nahravka.wav");""")
    if time_line != "nahravka.wav, 0:42,5, nota 2: ":
        problems.append(f"a time in a recording shows as {time_line!r}")
    driver.find_element(By.ID, "language").click()
    with tempfile.TemporaryDirectory(prefix="morsenotes-page-failures-") as folder:
        for english, given, wanted in CZECH_FAILURES:
            if english not in kinds:
                problems.append(f"the core lists no kind {english!r}")
            driver.execute_script("document.getElementById('failure').textContent = '';")
            if len(given) == 3:
                choose(driver, given[1])
                convert(driver, given[2], given[0])
            else:
                driver.find_element(By.CSS_SELECTOR, "input[name=direction][value=text]").click()
                path = os.path.join(folder, given[0])
                with open(path, "wb") as opened:
                    opened.write(given[1])
                driver.find_element(By.ID, "file").send_keys(path)
                wait_for(lambda: driver.find_element(By.ID, "opened").text
                         or driver.find_element(By.ID, "text").get_attribute("value"),
                         f"{given[0]} opened")
                driver.find_element(By.ID, "convert").click()
                wait_for(lambda: driver.find_element(By.ID, "failure").text, "a failure")
            line = driver.find_element(By.ID, "failure").text
            if not line.endswith(wanted) or "vstup.txt" in line:
                problems.append(f"{english!r} shows in Czech as {line!r}")
            set_text(driver, "")
    choose(driver)
    driver.find_element(By.ID, "language").click()
    return problems


def printed(driver, folder, name):
    """The page as Chromium prints it to PDF, on the page size its style
    sheet asks for."""
    answer = driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
    path = os.path.join(folder, name)
    with open(path, "wb") as written:
        written.write(base64.b64decode(answer["data"]))
    return path


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def pdf_text(path, number=None):
    pages = ["-f", str(number), "-l", str(number)] if number else []
    return subprocess.run(["pdftotext"] + pages + [path, "-"], check=True,
                          capture_output=True, text=True).stdout


def pdf_words(path, number):
    """The words of a page with their top left corners, in points."""
    page = subprocess.run(["pdftotext", "-bbox", "-f", str(number), "-l", str(number), path, "-"],
                          check=True, capture_output=True, text=True).stdout
    return [(word, float(x), float(y)) for x, y, word in
            re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>', page)]


def misplaced_words(printed_path, native_path, number):
    """The words of the program's PDF page that the printed page does not
    show within a point of where the program puts them, and the printed
    words left over."""
    left = pdf_words(printed_path, number)
    missing = []
    for word, x, y in pdf_words(native_path, number):
        found = next((shown for shown in left if shown[0] == word and abs(shown[1] - x) < 1
                      and abs(shown[2] - y) < 1), None)
        if found:
            left.remove(found)
        else:
            missing.append((word, round(x, 1), round(y, 1)))
    return missing + [("extra",) + shown for shown in left]


def print_problems(driver, program):
    """The print view: under print media the form, the key and every button
    are gone and the picture stays; printed from a phone's width the puzzle
    is the program's PDF, word for word where the PDF puts its words, the
    key and the secret text nowhere on it; the key on a second page when it
    is asked for; a tall picture on as many A4 pages as the PDF, broken
    where the PDF breaks it; Print prints."""
    problems = []
    title = "Oak puzzle"
    driver.find_element(By.ID, "title").send_keys(title)
    convert(driver, TEXT)
    options = ["--to-notes", "-o", "vystup.rtf", "--pdf=noty.pdf", "--morse=klic.txt",
               f"--title={title}"]
    native = native_outputs(program, TEXT, options, ["noty.pdf", "klic.txt"])
    key = "".join(native["klic.txt"].decode().split())
    hidden = ["text", "key", "convert", "clear", "print", "print-key", "show-key", "play"]
    with tempfile.TemporaryDirectory(prefix="morsenotes-page-print-") as folder:
        with open(os.path.join(folder, "noty.pdf"), "wb") as written:
            written.write(native["noty.pdf"])
        native_path = os.path.join(folder, "noty.pdf")
        if not driver.find_element(By.ID, "print").is_displayed():
            problems.append("no Print button after converting text to notes")
        driver.find_element(By.ID, "show-key").click()
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            shown = [name for name in hidden if driver.find_element(By.ID, name).is_displayed()]
            shown += [button.get_attribute("data-file") for button in
                      driver.find_elements(By.CSS_SELECTOR, "#downloads button")
                      if button.is_displayed()]
            if shown:
                problems.append(f"printed, the page shows {shown}")
            if not driver.find_element(By.CSS_SELECTOR, "#picture svg").is_displayed():
                problems.append("printed, the page does not show the picture")
            driver.execute_script("document.getElementById('print-key').click();")
            if not driver.find_element(By.ID, "key").is_displayed():
                problems.append("printed with the key, the page does not show it")
            driver.execute_script("document.getElementById('print-key').click();")
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

        driver.set_window_size(360, 1400)
        try:
            sheet = printed(driver, folder, "sheet.pdf")
            text = pdf_text(sheet)
            if pdf_pages(sheet) != 1:
                problems.append(f"the sheet of a short text prints on {pdf_pages(sheet)} pages")
            if title not in text:
                problems.append("the printed sheet has no title")
            if key in "".join(text.split()) or any(word in text for word in ("Meet", "torch")):
                problems.append("the printed sheet gives the answer away")
            misplaced = misplaced_words(sheet, native_path, 1)
            if misplaced:
                problems.append(f"the printed sheet differs from the PDF's page: {misplaced[:5]}")

            driver.find_element(By.ID, "print-key").click()
            with_key = printed(driver, folder, "with-key.pdf")
            if pdf_pages(with_key) != 2:
                problems.append(f"the sheet and its key print on {pdf_pages(with_key)} pages")
            elif key in "".join(pdf_text(with_key, 1).split()) \
                    or key not in "".join(pdf_text(with_key, 2).split()) \
                    or "Key" not in pdf_text(with_key, 2):
                problems.append("the key is not the second page alone")
            driver.find_element(By.ID, "print-key").click()
        finally:
            driver.set_window_size(1200, 1600)

        long_text = " ".join([TEXT] * 8)
        convert(driver, long_text)
        native = native_outputs(program, long_text, options, ["noty.pdf"])
        with open(native_path, "wb") as written:
            written.write(native["noty.pdf"])
        notes = len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]"))
        sheets = printed(driver, folder, "sheets.pdf")
        pages = pdf_pages(native_path)
        if pages < 3 or pdf_pages(sheets) != pages:
            problems.append(f"a tall picture prints on {pdf_pages(sheets)} pages, "
                            f"its PDF on {pages}")
        else:
            for number in range(1, pages + 1):
                misplaced = misplaced_words(sheets, native_path, number)
                if misplaced:
                    problems.append(f"printed page {number} differs from the PDF's: "
                                    f"{misplaced[:5]}")
        if driver.find_elements(By.CSS_SELECTOR, "#sheet *") \
                or len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]")) != notes:
            problems.append("after printing, the picture on screen is not as it was")

    driver.execute_script("window.print = () => { document.body.dataset.printed = 'yes'; };")
    driver.find_element(By.ID, "print").click()
    if driver.find_element(By.TAG_NAME, "body").get_attribute("data-printed") != "yes":
        problems.append("Print does not print")
    driver.find_element(By.ID, "title").clear()
    convert(driver, MORSE, "text")
    if driver.find_element(By.ID, "print").is_displayed():
        problems.append("Morse to text offers to print")
    return problems


def key_problems(driver, key):
    """The key of a text turned to notes stays out of sight until it is
    shown, hides again, and hides for the next text; Morse read from a
    melody shows as it is."""
    problems = []
    button = driver.find_element(By.ID, "show-key")
    if driver.find_element(By.ID, "key").is_displayed() or button.text != "Show the key":
        problems.append("the key shows before it is asked for")
    button.click()
    if driver.find_element(By.ID, "key").text.strip() != key.strip() \
            or button.text != "Hide the key" or button.get_attribute("aria-expanded") != "true":
        problems.append("Show the key does not show the key")
    button.click()
    if driver.find_element(By.ID, "key").is_displayed() or button.text != "Show the key":
        problems.append("Hide the key does not hide it")
    button.click()
    convert(driver, "SOS")
    if driver.find_element(By.ID, "key").is_displayed():
        problems.append("the key of the text before shows the next text's key")
    convert(driver, MORSE, "text")
    if not driver.find_element(By.ID, "key").is_displayed() or button.is_displayed():
        problems.append("Morse to text hides the Morse read")
    return problems


def clear_problems(driver, program):
    """Clear the text empties the box and forgets the file opened, and the
    result stays."""
    problems = []
    convert(driver, TEXT)
    notes = len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]"))
    driver.find_element(By.ID, "clear").click()
    if driver.find_element(By.ID, "text").get_attribute("value") != "":
        problems.append("Clear the text leaves the text")
    if len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]")) != notes \
            or not driver.find_elements(By.CSS_SELECTOR, "#downloads button") \
            or not driver.find_element(By.ID, "result").is_displayed():
        problems.append("Clear the text loses the result")
    midi = native_outputs(program, "SOS", ["--to-notes", "-o", "vystup.rtf", "--midi=noty.mid"],
                          ["noty.mid"])["noty.mid"]
    with tempfile.TemporaryDirectory(prefix="morsenotes-page-clear-") as folder:
        path = os.path.join(folder, "noty.mid")
        with open(path, "wb") as written:
            written.write(midi)
        driver.find_element(By.ID, "file").send_keys(path)
        wait_for(lambda: driver.find_element(By.ID, "opened").text, "the MIDI file opened")
        driver.find_element(By.ID, "clear").click()
        if driver.find_element(By.ID, "opened").text \
                or driver.find_element(By.ID, "file").get_attribute("value"):
            problems.append("Clear the text keeps the file opened")
        convert(driver, "", "text")
        if driver.find_element(By.ID, "failure").text \
                != "The text is empty: there is nothing to convert.":
            problems.append("after Clear the text, the file opened is still converted")
    return problems


def empty_problems(driver):
    """An empty or blank text, either way and in either language, shows the
    one line that there is nothing to convert, and no result."""
    problems = []
    lines = {"en": "The text is empty: there is nothing to convert.",
             "cs": "Text je prázdný: není co převést."}
    for language in ("en", "cs"):
        for direction in ("notes", "text"):
            for text in ("", " \n\t \u00a0\n"):
                convert(driver, "SOS")
                set_text(driver, text)
                driver.find_element(By.CSS_SELECTOR,
                                    f"input[name=direction][value={direction}]").click()
                driver.find_element(By.ID, "convert").click()
                wait_for(lambda: driver.find_element(By.ID, "failure").text
                         or driver.find_element(By.ID, "result").is_displayed(), "a result")
                line = driver.find_element(By.ID, "failure").text
                if line != lines[language] or driver.find_element(By.ID, "result").is_displayed() \
                        or driver.find_elements(By.CSS_SELECTOR, "#picture *, #downloads *"):
                    problems.append(f"the empty text {text!r} to {direction} in {language} "
                                    f"shows {line!r} and a result")
        driver.find_element(By.ID, "language").click()
    return problems


def download_line_problems(driver):
    """Each download in a list, its button and its line of what it is for,
    in English and in Czech."""
    problems = []
    purposes = {
        "notes": {"vystup.rtf": ('word processor with the font "noty"', 'písmem "noty"'),
                  "noty.ttf": ("install it as any font", "nainstalujte ho"),
                  "noty.mid": ("hear it", "poslechněte si ji"),
                  "noty.musicxml": ("notation program", "notačním programu"),
                  "noty.svg": ("web page", "webové stránky"),
                  "noty.pdf": ("print it", "vytiskněte"),
                  "noty.wav": ("phone", "telefonu"),
                  "klic.txt": ("keep it apart", "uschovejte ho zvlášť")},
        "text": {"vystup.rtf": ("word processor", "textový editor"),
                 "text.txt": ("plain text", "prostý text"),
                 "klic.txt": ("Morse code that was read", "Přečtená morseovka")},
    }
    for direction, text in (("notes", TEXT), ("text", MORSE)):
        convert(driver, text, direction)
        for language in (0, 1):
            lines = {}
            for item in driver.find_elements(By.CSS_SELECTOR, "#downloads li"):
                name = item.find_element(By.CSS_SELECTOR, "button").get_attribute("data-file")
                lines[name] = item.text.replace(name, "", 1).strip()
            buttons = driver.find_elements(By.CSS_SELECTOR, "#downloads button")
            if sorted(lines) != sorted(purposes[direction]) or len(buttons) != len(lines):
                problems.append(f"the downloads of {direction} are {sorted(lines)}")
            for name, line in lines.items():
                if purposes[direction].get(name, ("?", "?"))[language] not in line:
                    problems.append(f"{name} of {direction} says {line!r}")
            driver.find_element(By.ID, "language").click()
    return problems


SHOWN_NOTES = """
    const lines = [...document.querySelectorAll('#picture svg > g rect.staff')]
      .slice(0, 5).map((line) => line.getBoundingClientRect());
    const heading = document.getElementById('notes-heading').getBoundingClientRect();
    return {focused: document.activeElement.id, heading: heading.top,
            staff: lines[4].bottom - lines[0].top};"""


def phone_problems(driver, program, downloads, pictures):
    """On a phone, its window 360 by 740, and on a wide screen: the first
    screen reaches Convert; the staff shows 6 mm tall at least (23 CSS px),
    set for the phone's width; after Convert the page has moved to the
    notes and focused them; turned to the phone's width, the wide screen is
    shown the notes set for it. On the phone the downloads stay the
    program's bytes and the sheet prints as the PDF's A4 page."""
    problems = []
    folder = os.path.join(downloads, "phone")
    os.mkdir(folder)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
    options = ["--to-notes", "-o", "vystup.rtf", "--svg=noty.svg", "--pdf=noty.pdf",
               "--musicxml=noty.musicxml", "--tempo=120", "--instrument=1"]
    native = native_outputs(program, TEXT, options, ["noty.svg", "noty.pdf", "noty.musicxml"])
    try:
        for width, height, directions in ((360, 740, ("text", "notes")), (1280, 900, ("notes",))):
            driver.set_window_size(width, height)
            driver.get("file://" + os.path.abspath(os.path.join(ARGS.page, "index.html")))
            screen = driver.execute_script("return [innerWidth, innerHeight];")
            for direction in directions:
                driver.find_element(By.CSS_SELECTOR,
                                    f"input[name=direction][value={direction}]").click()
                button = driver.execute_script(
                    "return document.getElementById('convert').getBoundingClientRect().toJSON();")
                if button["bottom"] > screen[1] or button["right"] > screen[0]:
                    problems.append(f"at {width} px to {direction} Convert is at {button}, "
                                    "out of the first screen")
            # A picture set for the screen comes before the one compared.
            convert(driver, "SOS")
            convert(driver, TEXT)
            if pictures:
                driver.save_screenshot(os.path.join(pictures, f"page-converted-{width}.png"))
            shown = driver.execute_script(SHOWN_NOTES)
            if shown["focused"] != "notes-heading" or abs(shown["heading"]) > 1:
                problems.append(f"at {width} px after Convert the page shows {shown}")
            if shown["staff"] < 23:
                problems.append(f"at {width} px the staff is {shown['staff']:.1f} px tall")
        # Turned to a phone's width, the screen is shown the notes set for it.
        driver.set_window_size(360, 740)
        wait_for(lambda: driver.execute_script(SHOWN_NOTES)["staff"] >= 23, "the notes set anew")
        convert(driver, "SOS")
        convert(driver, TEXT)
        for name in native:
            driver.find_element(By.CSS_SELECTOR, f"#downloads button[data-file='{name}']").click()
            if downloaded(folder, name) != native[name]:
                problems.append(f"on a phone the download of {name} differs from the program's")
        with open(os.path.join(folder, "native.pdf"), "wb") as written:
            written.write(native["noty.pdf"])
        sheet = printed(driver, folder, "phone-sheet.pdf")
        misplaced = misplaced_words(sheet, os.path.join(folder, "native.pdf"), 1)
        if pdf_pages(sheet) != 1 or misplaced:
            problems.append(f"printed from a phone, the sheet differs from the PDF: {misplaced[:5]}")
    finally:
        driver.set_window_size(1200, 1600)
        driver.execute_cdp_cmd("Page.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    return problems


def fragment(data):
    """What follows the # of a share link that holds data, raw-deflated."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.urlsafe_b64encode(packer.compress(data) + packer.flush()).decode().rstrip("=")


def copied_link(driver):
    """Copy link's link, from the clipboard, and from the box that shows it
    selected where the clipboard is refused, as it is refused here after it
    has copied once; the line says which."""
    driver.execute_script("document.getElementById('shared').textContent = '';")
    driver.find_element(By.ID, "share").click()
    line = wait_for(lambda: driver.find_element(By.ID, "shared").text, "the line of Copy link")
    copied = None
    if line.startswith("The link is copied"):
        driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite"]})
        copied = driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], () => arguments[0]('unread'));")
        driver.execute_script("navigator.clipboard.writeText = () => Promise.reject(new Error());")
        driver.find_element(By.ID, "share").click()
        wait_for(lambda: driver.find_element(By.ID, "share-link").is_displayed(), "the link's box")
    line = driver.find_element(By.ID, "shared").text
    shown = driver.execute_script("const box = document.getElementById('share-link');"
                                  "return document.activeElement === box && box.selectionStart"
                                  " === 0 && box.selectionEnd === box.value.length && box.value;")
    if not shown or copied not in (None, shown) or not line.startswith("The browser did not let the page copy"):
        return None, f"the box shows {shown!r} and {line!r}, copied {copied!r}"
    return shown, None


def share_problems(driver, program, downloads):
    """A text converted with every option changed goes into the link that
    Copy link copies; the link opened in another tab fills the form and gives
    the same files as the program, and the page's noty.ttf is the font the
    native build makes. A link that changes the fragment converts again; a
    text too long for a link is refused with the limit, in both languages;
    a fragment broken or hostile is refused in one line, or its text shows
    as text, and nothing of it runs."""
    problems = []
    driver.get_log("browser")
    options = {"tempo": "90", "title": 'Oak <img src=x onerror="alert(3)">'}
    choose(driver, "spaces", "itu")
    Select(driver.find_element(By.ID, "instrument")).select_by_value("74")
    for name, value in options.items():
        driver.find_element(By.ID, name).clear()
        driver.find_element(By.ID, name).send_keys(value)
    convert(driver, TEXT)
    link, problem = copied_link(driver)
    if link is None:
        return [f"Copy link gives no link: {problem}"]
    original = driver.current_window_handle
    folder = os.path.join(downloads, "shared")
    os.mkdir(folder)
    driver.switch_to.new_window("tab")
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
    try:
        driver.get(link)
        wait_for(lambda: driver.find_element(By.ID, "failure").text
                 or driver.find_element(By.ID, "result").is_displayed(), "the link's result")
        fields = {name: driver.find_element(By.ID, name).get_attribute("value")
                  for name in ("text", "tempo", "title", "instrument", "notation", "alphabet")}
        if fields != dict(options, text=TEXT, instrument="74", notation="spaces", alphabet="itu"):
            problems.append(f"the link fills the form with {fields}")
        expected = native_outputs(program, TEXT, [
            "--to-notes", "-o", "vystup.rtf", "--midi=noty.mid", "--musicxml=noty.musicxml",
            "--svg=noty.svg", "--pdf=noty.pdf", "--morse=klic.txt", "--tempo=90",
            "--instrument=74", "--title=" + options["title"], "--notation=spaces",
            "--alphabet=itu"], NOTE_FILES)
        for name in NOTE_FILES + ["noty.ttf"]:
            driver.find_element(By.CSS_SELECTOR, f"#downloads button[data-file='{name}']").click()
            if name in expected and downloaded(folder, name) != expected[name]:
                problems.append(f"the link's {name} differs from the program's")
        problems += font_problems(program, downloaded(folder, "noty.ttf"))

        state = {"direction": "text", "text": MORSE, "tempo": 120, "title": "", "instrument": "1",
                 "notation": "", "alphabet": "basic"}
        driver.execute_script("location.hash = arguments[0];", fragment(json.dumps(state).encode()))
        decoded = native_outputs(program, MORSE, ["--to-text", "--plain", "-o", "text.txt"],
                                 ["text.txt"])["text.txt"].decode().strip()
        wait_for(lambda: driver.find_element(By.ID, "decoded").text.strip() == decoded,
                 "the decoded text of a link of Morse")

        unread = "This link's text could not be read: the link is broken or not this page's."
        markup = '<img src=x onerror="document.body.dataset.ran = 1">'
        hostile = [("not*base64", unread), ("A", unread), ("A" * 8001, "8000 characters"),
                   (base64.urlsafe_b64encode(b'{"text": 1}').decode(), unread),
                   (fragment(json.dumps(state).encode())[:-6], unread),
                   (fragment(b"\xff\xfe" + json.dumps(state).encode()), unread),
                   (fragment(b"[1, 2]"), unread), (fragment(b"{"), unread),
                   (fragment(json.dumps(dict(state, direction=markup)).encode()), unread)]
        for field, value in (("tempo", "120"), ("tempo", 401), ("tempo", 90.5), ("text", None),
                             ("instrument", "999"), ("notation", markup), ("onload", markup)):
            hostile.append((fragment(json.dumps(dict(state, **{field: value})).encode()), unread))
        hostile.append((fragment(json.dumps({k: v for k, v in state.items() if k != "title"})
                                 .encode()), unread))
        hostile.append((fragment(json.dumps(dict(state, direction="notes", text=markup)).encode()),
                        None))
        for data, refusal in hostile:
            driver.execute_script("document.getElementById('failure').textContent = '';"
                                  "document.getElementById('result').hidden = true;"
                                  "location.hash = arguments[0];", data)
            line = wait_for(lambda: driver.find_element(By.ID, "failure").text
                            or driver.find_element(By.ID, "result").is_displayed(), "an answer")
            if refusal is None and (line is not True or driver.find_element(
                    By.ID, "text").get_attribute("value") != markup):
                problems.append(f"a link of markup shows {line!r}")
            elif refusal is not None and (refusal not in str(line)
                                          or driver.find_element(By.ID, "result").is_displayed()):
                problems.append(f"the fragment {data[:40]!r} shows {line!r}")
        if driver.find_elements(By.CSS_SELECTOR, "body img, body [onerror]") \
                or driver.execute_script("return document.body.dataset.ran;"):
            problems.append("a hostile link made an element or ran")
        errors = [entry["message"] for entry in driver.get_log("browser")]
        if errors:
            problems.append(f"the links logged {errors}")

        # Random words, which deflate does not shrink below the limit.
        words = random.Random(1).choices("abcdefghijklmnopqrstuvwxyz0123456789", k=12000)
        convert(driver, " ".join("".join(words[k:k + 6]) for k in range(0, len(words), 6)))
        for language in ("too long for a link (8000 characters", "příliš dlouhý (nejvýš 8000"):
            driver.execute_script("document.getElementById('shared').textContent = '';")
            driver.find_element(By.ID, "share").click()
            line = wait_for(lambda: driver.find_element(By.ID, "shared").text, "the refusal")
            if language not in line or driver.find_element(By.ID, "share-link").is_displayed():
                problems.append(f"a text too long for a link shows {line!r}")
            driver.find_element(By.ID, "language").click()
    finally:
        driver.close()
        driver.switch_to.window(original)
    choose(driver)
    Select(driver.find_element(By.ID, "instrument")).select_by_value("1")
    driver.find_element(By.ID, "tempo").clear()
    driver.find_element(By.ID, "tempo").send_keys("120")
    driver.find_element(By.ID, "title").clear()
    return problems


def font_problems(program, font):
    """The page's noty.ttf is the native build's font, or where that is not
    built, a TrueType font named noty."""
    native = os.path.join(os.path.dirname(program), "font", "noty.ttf")
    if os.path.exists(native):
        with open(native, "rb") as entry:
            return [] if entry.read() == font else ["the page's noty.ttf differs from the build's"]
    import fontforge
    with tempfile.NamedTemporaryFile(suffix=".ttf") as entry:
        entry.write(font)
        entry.flush()
        name = fontforge.open(entry.name).familyname
    return [] if font[:4] == b"\0\1\0\0" and name == "noty" else [f"noty.ttf names {name!r}"]


def check(driver, program, downloads, pictures):
    problems = []
    driver.get("file://" + os.path.abspath(os.path.join(ARGS.page, "index.html")))
    if driver.find_element(By.ID, "convert").text not in ("Convert", "Převést"):
        problems.append("the page did not start")
    if driver.find_element(By.ID, "convert").text == "Převést":
        driver.find_element(By.ID, "language").click()

    convert(driver, TEXT)
    # From file:// the page fetches nothing that it cannot have.
    errors = [entry["message"] for entry in driver.get_log("browser")
              if entry["level"] == "SEVERE"]
    if errors:
        problems.append(f"from file:// the page logs {errors}")
    expected = native_outputs(program, TEXT, ["--to-notes", "-o", "vystup.rtf",
                                              "--midi=noty.mid", "--musicxml=noty.musicxml",
                                              "--svg=noty.svg", "--pdf=noty.pdf",
                                              "--morse=klic.txt", "--tempo=120",
                                              "--instrument=1"], NOTE_FILES)
    shown = len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]"))
    if shown != expected["noty.svg"].count(b'<use id="n'):
        problems.append(f"the picture shows {shown} notes")
    for name in NOTE_FILES:
        driver.find_element(By.CSS_SELECTOR, f"#downloads button[data-file='{name}']").click()
        if downloaded(downloads, name) != expected[name]:
            problems.append(f"the download of {name} differs from the program's")
    # The WAV file is made in the page a stretch at a time, as Play sounds it.
    sound = native_outputs(program, TEXT, ["--to-notes", "-o", "vystup.rtf", "--wav=noty.wav",
                                           "--tempo=120", "--instrument=1"], ["noty.wav"])
    driver.find_element(By.CSS_SELECTOR, "#downloads button[data-file='noty.wav']").click()
    if downloaded(downloads, "noty.wav") != sound["noty.wav"]:
        problems.append("the page's WAV file differs from the program's")
    driver.find_element(By.ID, "play").click()
    notes = wait_for(lambda: driver.find_element(By.ID, "play").get_attribute("data-notes"),
                     "the notes scheduled")
    if int(notes) != shown:
        problems.append(f"Play scheduled {notes} notes for {shown}")
    driver.find_element(By.ID, "stop").click()
    if pictures:
        driver.save_screenshot(os.path.join(pictures, "page-english-wide.png"))
    problems += key_problems(driver, expected["klic.txt"].decode())

    convert(driver, MORSE, "text")
    text = native_outputs(program, MORSE, ["--to-text", "--plain", "-o", "text.txt"],
                          ["text.txt"])["text.txt"].decode()
    if driver.find_element(By.ID, "decoded").text.strip() != text.strip():
        problems.append(f"the decoded text shown is {driver.find_element(By.ID, 'decoded').text!r}")

    problems += notation_problems(driver, program)
    problems += melody_problems(driver, program)
    problems += czech_failure_problems(driver)
    problems += unheard_problems(driver)
    problems += print_problems(driver, program)
    problems += clear_problems(driver, program)
    problems += empty_problems(driver)
    problems += download_line_problems(driver)
    problems += share_problems(driver, program, downloads)
    problems += phone_problems(driver, program, downloads, pictures)

    long_text = "Meet at\nthe " + "0" * 50 + " oak."
    convert(driver, long_text)
    line = driver.find_element(By.ID, "failure").text
    if line != "the text, line 2: a word of more than 48 characters":
        problems.append(f"a word too long shows {line!r}")
    if driver.find_element(By.ID, "text").get_attribute("value") != long_text:
        problems.append("a word too long lost the text")

    convert(driver, HOSTILE)
    try:
        driver.switch_to.alert.dismiss()
        problems.append("the hostile text ran a script")
    except NoAlertPresentException:
        pass
    words = " ".join(node.get_attribute("textContent")
                     for node in driver.find_elements(By.CSS_SELECTOR, "#picture text"))
    # Its letters are notes; every other character is words above the staff.
    if any(character not in words for character in '<>"&]='):
        problems.append(f"the hostile text does not show as text: {words[:200]!r}")
    if driver.find_elements(By.CSS_SELECTOR, "#picture script, #picture img"):
        problems.append("the picture holds a script or an image")
    hostile_downloads = os.path.join(downloads, "hostile")
    os.mkdir(hostile_downloads)
    driver.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": hostile_downloads})
    expected = native_outputs(program, HOSTILE, ["--to-notes", "-o", "vystup.rtf",
                                                 "--midi=noty.mid", "--musicxml=noty.musicxml",
                                                 "--svg=noty.svg", "--pdf=noty.pdf",
                                                 "--morse=klic.txt", "--tempo=120",
                                                 "--instrument=1"], NOTE_FILES)
    for name in NOTE_FILES:
        driver.find_element(By.CSS_SELECTOR, f"#downloads button[data-file='{name}']").click()
        if downloaded(hostile_downloads, name) != expected[name]:
            problems.append(f"the hostile text's {name} differs from the program's")

    # A long text shows its progress and can be cancelled; a text too large
    # for the page is refused with the limit, and stays.
    set_text(driver, "Meet at the old oak. " * 12000)
    driver.find_element(By.ID, "convert").click()
    wait_for(lambda: driver.find_element(By.ID, "progress").is_displayed(), "the progress")
    driver.find_element(By.ID, "cancel").click()
    wait_for(lambda: driver.find_element(By.ID, "convert").is_enabled(), "the end of a cancel")
    huge = "oak " * 70000
    set_text(driver, huge)
    driver.find_element(By.ID, "convert").click()
    line = wait_for(lambda: driver.find_element(By.ID, "failure").text, "the size refusal")
    if "262144" not in line or "morsenotes" not in line:
        problems.append(f"a text too large shows {line!r}")
    if driver.find_element(By.ID, "text").get_attribute("value") != huge:
        problems.append("a text too large was lost")
    convert(driver, "SOS")
    if not driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]"):
        problems.append("after a cancel the page converts no more")

    labels = [node.get_attribute("textContent")
              for node in driver.find_elements(By.CSS_SELECTOR, "[data-text]")]
    driver.find_element(By.ID, "language").click()
    czech = [node.get_attribute("textContent")
             for node in driver.find_elements(By.CSS_SELECTOR, "[data-text]")]
    unchanged = [label for label, other in zip(labels, czech) if label == other]
    if driver.find_element(By.ID, "convert").text != "Převést" or unchanged:
        problems.append(f"the Czech switch left these labels: {unchanged}")
    if pictures:
        driver.set_window_size(360, 1400)
        driver.save_screenshot(os.path.join(pictures, "page-czech-phone.png"))
        driver.set_window_size(1200, 1600)
    driver.find_element(By.ID, "language").click()

    box = driver.find_element(By.ID, "text")
    box.clear()
    box.send_keys("SOS")
    convert_button = driver.find_element(By.ID, "convert")
    driver.execute_script("arguments[0].focus();", convert_button)
    driver.execute_script("document.getElementById('result').hidden = true;")
    driver.switch_to.active_element.send_keys(Keys.ENTER)
    wait_for(lambda: driver.find_element(By.ID, "result").is_displayed(), "a result from the keyboard")
    return problems


def axe_script(program):
    """axe-core's script, installed with npm beside the program the first
    time; it is for the tests only."""
    folder = os.path.join(os.path.dirname(program), "npm")
    path = os.path.join(folder, "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(path):
        subprocess.run(["npm", "install", "--prefix", folder, "--cache", os.path.join(folder, "cache"),
                        "--no-audit", "--no-fund", "--loglevel=error", f"axe-core@{AXE_VERSION}"],
                       check=True)
    with open(path, encoding="utf-8") as entry:
        return entry.read()


def axe_violations(driver, axe):
    """Every rule of axe-core that the page breaks as it is, with the
    elements that break it; the script goes in past the page's own
    Content-Security-Policy, as a driver's script does."""
    if not driver.execute_script("return typeof axe !== 'undefined';"):
        driver.execute_script(axe)
    return driver.execute_async_script("""
        const done = arguments[0];
        axe.run(document, { resultTypes: ["violations"] }).then((found) => done(found.violations
          .map((rule) => rule.id + " (" + rule.help + "): " + rule.nodes
            .map((node) => node.target.join(" ") + ": " + node.failureSummary.replace(/\s+/g, " "))
            .join("; "))),
          (error) => done(["axe-core failed: " + error]));""")


def open_page(driver, language):
    driver.get("file://" + os.path.abspath(os.path.join(ARGS.page, "index.html")))
    if driver.execute_script("return document.documentElement.lang;") != language:
        driver.find_element(By.ID, "language").click()


def accessibility_problems(driver, program):
    """Each state of the page, in English and in Czech: the live region says
    what happened in the page's language, the picture is named with its
    bars, and axe-core finds no violation."""
    problems = []
    axe = axe_script(program)
    counts = {}
    for text in (TEXT, "E"):
        files = native_outputs(program, text, ["--to-notes", "-o", "vystup.rtf", "--svg=noty.svg",
                                               "--musicxml=noty.musicxml"],
                               ["noty.svg", "noty.musicxml"])
        counts[text] = (files["noty.svg"].count(b'<use id="n'),
                        files["noty.musicxml"].count(b"<measure "))
    decoded = native_outputs(program, MORSE, ["--to-text", "--plain", "-o", "text.txt"],
                             ["text.txt"])["text.txt"].decode().strip()
    (notes, bars), (one_note, one_bar) = counts[TEXT], counts["E"]
    if (one_note, one_bar) != (1, 2) or bars < 5 or len(decoded) < 5:
        problems.append(f"the counts the lines are written for are {counts}, {decoded!r}")
    lines = {
        "en": {"converted": f"Converted: {notes} notes, {bars} bars.",
               "one": "Converted: 1 note, 2 bars.",
               "decoded": f"Decoded: the text is ready, {len(decoded)} characters.",
               "failed": "Failed.", "playing": "Playing.", "stopped": "Stopped.",
               "cancelled": "Cancelled.", "picture": f"Notes of the text, {bars} bars",
               "one picture": "Notes of the text, 2 bars"},
        "cs": {"converted": f"Převedeno: {notes} not, {bars} taktů.",
               "one": "Převedeno: 1 nota, 2 takty.",
               "decoded": f"Přeloženo: text je hotový, {len(decoded)} znaků.",
               "failed": "Nezdařilo se.", "playing": "Přehrává se.", "stopped": "Zastaveno.",
               "cancelled": "Zrušeno.", "picture": f"Noty textu, {bars} taktů",
               "one picture": "Noty textu, 2 takty"},
    }

    def cancelled():
        set_text(driver, "Meet at the old oak. " * 12000)
        driver.find_element(By.ID, "convert").click()
        wait_for(lambda: driver.find_element(By.ID, "progress").is_displayed(), "the progress")
        driver.find_element(By.ID, "cancel").click()
        wait_for(lambda: driver.find_element(By.ID, "convert").is_enabled(), "the end of a cancel")

    # The state, how it is reached from the one above, the live region's
    # line then (None: as it was) and the picture's name.
    states = [
        ("empty", lambda: None, None, None),
        ("converted to notes", lambda: convert(driver, TEXT), "converted", "picture"),
        ("key shown", lambda: driver.find_element(By.ID, "show-key").click(), None, "picture"),
        ("playing", lambda: driver.find_element(By.ID, "play").click(), "playing", "picture"),
        ("stopped", lambda: driver.find_element(By.ID, "stop").click(), "stopped", "picture"),
        ("one note", lambda: convert(driver, "E"), "one", "one picture"),
        ("converted Morse to text", lambda: convert(driver, MORSE, "text"), "decoded", None),
        ("failed", lambda: convert(driver, "0" * 50), "failed", None),
        ("cancelled", cancelled, "cancelled", None),
    ]
    for language in ("en", "cs"):
        open_page(driver, language)
        other = driver.find_element(By.ID, "language").get_attribute("lang")
        if other != {"en": "cs", "cs": "en"}[language]:
            problems.append(f"in {language} the language button is marked as {other!r}")
        for state, action, line, picture in states:
            where = f"{state} in {language}"
            if line:
                driver.execute_script("document.getElementById('status').textContent = '';")
            action()
            if line:
                try:
                    wait_for(lambda: driver.find_element(By.ID, "status").text == lines[language][line],
                             "the line")
                except AssertionError:
                    problems.append(f"{where}, the live region says "
                                    f"{driver.find_element(By.ID, 'status').text!r}")
            if picture:
                svg = driver.find_element(By.CSS_SELECTOR, "#picture svg")
                named = (svg.get_attribute("role"), svg.get_attribute("aria-label"))
                if named != ("img", lines[language][picture]):
                    problems.append(f"{where}, the picture is named {named}")
            problems += [f"{where}, axe-core: {violation}"
                         for violation in axe_violations(driver, axe)]
    return problems


def focus_ring(driver):
    """The focused element's outline: its style and the contrast of its
    colour with the page behind it."""
    return driver.execute_script("""
        const shown = document.activeElement;
        const style = getComputedStyle(shown);
        const channels = (colour) => colour.match(/[\d.]+/g).map(Number);
        const light = (colour) => {
          const [r, g, b] = channels(colour).map((c) => c / 255)
            .map((c) => c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        let behind = "rgb(255, 255, 255)";
        for (let node = shown.parentElement; node; node = node.parentElement) {
          const colour = getComputedStyle(node).backgroundColor;
          if (channels(colour)[3] !== 0) {
            behind = colour;
            break;
          }
        }
        const [a, b] = [light(style.outlineColor), light(behind)];
        return [style.outlineStyle, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)];""")


def focused(driver):
    return driver.execute_script("""
        const shown = document.activeElement;
        return !shown || shown === document.body ? null
          : shown.dataset.file || shown.id || shown.name + "=" + shown.value;""")


def keyboard_problems(driver, program):
    """From the page's top, Tab goes to the text box, the file, Convert,
    Play, Show the key and the downloads in that order, each with a focus
    ring of at least 3:1 against the page, and on out of the page; Enter
    and Space on Convert convert; a picture that scrolls in its box is
    reached by Tab."""
    problems = []
    open_page(driver, "en")
    convert(driver, TEXT)
    wanted = ["text", "file", "convert", "play", "show-key"] + NOTE_FILES + ["noty.wav"]
    ActionChains(driver).move_to_element(driver.find_element(By.TAG_NAME, "h1")).click().perform()
    stops = []
    for _ in range(60):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        stop = focused(driver)
        if stop is None or stop in stops:
            break
        stops.append(stop)
        style, contrast = focus_ring(driver)
        if style == "none" or contrast < 3:
            problems.append(f"{stop} shows its focus as {style} at {contrast:.2f}:1")
    else:
        problems.append(f"Tab never leaves the page: {stops}")
    if stop not in (None, stops[0] if stops else None):
        problems.append(f"Tab goes back to {stop} after {stops}")
    if [stop for stop in stops if stop in wanted] != wanted:
        problems.append(f"Tab goes through {stops}")
    for key in (Keys.ENTER, Keys.SPACE):
        ActionChains(driver).move_to_element(driver.find_element(By.TAG_NAME, "h1")).click().perform()
        driver.execute_script("document.getElementById('result').hidden = true;")
        ActionChains(driver).send_keys(Keys.TAB * (stops.index("convert") + 1)).perform()
        if focused(driver) != "convert":
            problems.append(f"Tab reaches {focused(driver)} where Convert was")
            break
        driver.switch_to.active_element.send_keys(key)
        try:
            wait_for(lambda: driver.find_element(By.ID, "result").is_displayed(), "a result")
        except AssertionError:
            problems.append(f"{key!r} on Convert does not convert")
    driver.execute_script("const box = document.getElementById('picture');"
                          "box.style.overflow = 'auto'; box.style.maxHeight = '5rem';")
    convert(driver, TEXT)
    if driver.find_element(By.ID, "picture").get_attribute("tabindex") != "0":
        problems.append("a picture that scrolls is out of Tab's reach")
    return problems


def serve(folder, port=0, asked=None):
    """A static web server of the folder on loopback, which notes in asked
    every path that it is asked for."""
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_request(self, *arguments):
            if asked is not None:
                asked.append(self.path)

        def log_message(self, *arguments):
            pass

    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def stop(server):
    server.shutdown()
    server.server_close()


def kept_files(driver):
    """The caches of the origin, each with the files that it holds."""
    return driver.execute_async_script("""
        const done = arguments[0];
        (async () => {
          const kept = {};
          for (const name of await caches.keys()) {
            const requests = await (await caches.open(name)).keys();
            kept[name] = requests.map((request) => new URL(request.url).pathname).sort();
          }
          done(kept);
        })();""")


def served(driver, program):
    """The same page from a static web server on loopback converts too."""
    server = serve(ARGS.page)
    try:
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
        convert(driver, "SOS")
        expected = native_outputs(program, "SOS", ["--to-notes", "--svg=noty.svg"], ["noty.svg"])
        shown = len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]"))
        if shown != expected["noty.svg"].count(b'<use id="n'):
            return [f"served by a web server, the page shows {shown} notes"]
        return []
    finally:
        stop(server)


def unheard_problems(driver):
    """From file:// the page cannot listen, and says why; Listen belongs to
    Morse to text alone."""
    problems = []
    driver.find_element(By.CSS_SELECTOR, "input[name=direction][value=notes]").click()
    if driver.find_element(By.ID, "listen").is_displayed():
        problems.append("Listen shows in text to notes")
    driver.find_element(By.CSS_SELECTOR, "input[name=direction][value=text]").click()
    line = driver.find_element(By.ID, "listened").text
    if driver.find_element(By.ID, "listen").is_enabled() \
            or not line.startswith("Listening needs the page served over HTTPS"):
        problems.append(f"from file:// Listen is enabled or shows {line!r}")
    return problems


def listening(program, downloads):
    """Served, the page listens: Chromium's fake microphone plays our own
    WAV file, a second of silence before the melody and four after it, and
    Listen, stopped after one pass, reads the text back with the check's
    line; a refused microphone and a missing one each show their line, in
    the page's language."""
    problems = []
    clue = "Old oak"
    lead, trail = 1, 4
    with tempfile.TemporaryDirectory(prefix="morsenotes-page-listen-") as folder:
        files = native_outputs(program, clue, ["--to-notes", "-o", "vystup.rtf", "--tempo=240",
                                               "--wav=noty.wav", "--morse=klic.txt"],
                               ["noty.wav", "klic.txt"])
        with wave.open(io.BytesIO(files["noty.wav"])) as melody:
            rate = melody.getframerate()
            samples = melody.readframes(melody.getnframes())
        fed = os.path.join(folder, "fed.wav")
        with wave.open(fed, "wb") as written:
            written.setnchannels(1)
            written.setsampwidth(2)
            written.setframerate(rate)
            written.writeframes(bytes(2 * lead * rate) + samples + bytes(2 * trail * rate))
        # Chromium plays the file over and over from when the microphone
        # opens: a stop past the melody and before the next pass hears it once.
        stop_at = lead + len(samples) // (2 * rate) + 2
        server = serve(ARGS.page)
        origin = f"http://127.0.0.1:{server.server_address[1]}"
        try:
            heard = heard_problems(downloads, origin, fed, stop_at, clue, files["klic.txt"])
            if heard:
                # Chromium's fake capture device may lose a stretch of its
                # file when the machine is busy, which splits a note in two;
                # a fault of the page's listening fails the second time too.
                print("check_page: listening once more, after:", *heard, sep="\n  ")
                heard = heard_problems(downloads, origin, fed, stop_at, clue, files["klic.txt"])
            problems += heard
            problems += refused_problems(downloads, origin, fed)
        finally:
            stop(server)
    return problems


def listening_page(downloads, origin, fed, answer=""):
    driver = browser(downloads, flags=("--use-fake-ui-for-media-stream" + answer,
                                       "--use-fake-device-for-media-stream",
                                       "--use-file-for-fake-audio-capture=" + fed))
    driver.get(origin + "/index.html")
    if driver.find_element(By.ID, "convert").text == "Převést":
        driver.find_element(By.ID, "language").click()
    driver.find_element(By.CSS_SELECTOR, "input[name=direction][value=text]").click()
    return driver


def heard_problems(downloads, origin, fed, stop_at, clue, key):
    problems = []
    driver = listening_page(downloads, origin, fed)
    try:
        driver.find_element(By.ID, "listen").click()

        def heard():
            found = re.match(r"Listening: (\d+):(\d\d) of at most 5:00",
                             driver.find_element(By.ID, "listened").text)
            return found and int(found[1]) * 60 + int(found[2]) >= stop_at

        wait_for(lambda: driver.find_element(By.ID, "failure").text or heard(),
                 "the time listened")
        if (driver.find_element(By.ID, "listen").text, driver.find_element(By.ID, "status").text) \
                != ("Stop", "Listening."):
            problems.append("while listening the button does not say Stop, or the live region "
                            "does not say Listening")
        decoded = decoded_after(driver, "listen")
        if decoded != clue:
            problems.append(f"listened, the melody reads as {decoded!r} "
                            f"{driver.find_element(By.ID, 'failure').text!r}")
        # Cut to its sound, the recording ends with its last letter.
        heard = driver.find_element(By.ID, "key").text.strip()
        if heard != key.decode().strip().rstrip("/") + "/":
            problems.append(f"the Morse heard is {heard!r}")
        if "every pitch" not in driver.find_element(By.ID, "check").text:
            problems.append(f"the check of what was heard shows "
                            f"{driver.find_element(By.ID, 'check').text!r}")
        line = driver.find_element(By.ID, "listened").text
        found = re.fullmatch(r"Recorded 0:(\d\d) from the microphone\.", line)
        if not found or int(found[1]) < stop_at or driver.find_element(By.ID, "listen").text \
                != "Listen":
            problems.append(f"after listening the page shows {line!r}")
    finally:
        driver.quit()
    return problems


def refused_problems(downloads, origin, fed):
    problems = []
    driver = listening_page(downloads, origin, fed, "=deny")
    try:
        driver.find_element(By.ID, "listen").click()
        line = wait_for(lambda: driver.find_element(By.ID, "failure").text, "a refusal")
        if line != ("The page may not use the microphone: allow it for this page in the "
                    "browser, then press Listen again."):
            problems.append(f"a refused microphone shows {line!r}")
        driver.execute_script("""
            navigator.mediaDevices.getUserMedia = () =>
              Promise.reject(new DOMException("", "NotFoundError"));""")
        driver.find_element(By.ID, "language").click()
        driver.find_element(By.ID, "listen").click()
        line = wait_for(lambda: driver.find_element(By.ID, "failure").text != line
                        and driver.find_element(By.ID, "failure").text, "no microphone")
        if line != ("Žádný mikrofon nejde otevřít: připojte ho, nebo melodii nahrajte telefonem "
                    "a otevřete její soubor.") \
                or driver.find_element(By.ID, "listen").text != "Poslouchat":
            problems.append(f"without a microphone, the page shows {line!r}")
    finally:
        driver.quit()
    return problems


def offline(program, downloads):
    """Served from a web server, the page's service worker keeps its files
    and controls it after a reload; it opens and converts with the server
    gone and the network off; a new build's worker takes over and leaves
    only its own cache; every request is for the page's own files, and
    its manifest is valid, its icons load and it can be installed."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="morsenotes-served-") as folder:
        folder = shutil.copytree(ARGS.page, os.path.join(folder, "page"))
        files = sorted(os.listdir(folder))
        asked = []
        server = serve(folder, asked=asked)
        port = server.server_address[1]
        origin = f"http://127.0.0.1:{port}"
        driver = browser(downloads, log_requests=True)
        try:
            driver.get(origin + "/")
            if not driver.execute_async_script(f"""
                    const done = arguments[0];
                    setTimeout(() => done(false), {WAIT_SECONDS * 1000 // 2});
                    navigator.serviceWorker.ready.then(() => done(true));"""):
                return ["served, the page's service worker never became active"]
            driver.refresh()
            controller = driver.execute_script(
                "const c = navigator.serviceWorker.controller; return c && c.scriptURL;")
            if controller != origin + "/service-worker.js":
                problems.append(f"after a reload the page is controlled by {controller!r}")
            kept = kept_files(driver)
            wanted = sorted("/" + name for name in files if name != "service-worker.js")
            if list(kept.values()) != [wanted]:
                problems.append(f"the service worker keeps {kept}, not {wanted}")

            manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
            parsed = json.loads(manifest.get("data") or "{}")
            if manifest["errors"] or manifest["url"] != origin + "/manifest.webmanifest" \
                    or parsed.get("name") != "morsenotes" \
                    or parsed.get("display") != "standalone":
                problems.append(f"the manifest reads as {manifest}")
            installable = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
            if installable["installabilityErrors"]:
                problems.append(f"the page cannot be installed: {installable}")
            icons = driver.execute_async_script("""
                const done = arguments[1];
                Promise.all(arguments[0].map((icon) => {
                  const image = new Image();
                  image.src = icon.src;
                  return image.decode().then(() => [icon.src, icon.sizes,
                    image.naturalWidth + "x" + image.naturalHeight], () => [icon.src, "unread"]);
                })).then(done);""", parsed.get("icons", []))
            for icon in icons:
                if len(icon) != 3 or icon[1] not in ("any", icon[2]):
                    problems.append(f"the manifest's icon {icon[0]} loads as {icon[1:]}")

            stop(server)
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                                   {"offline": True, "latency": 0, "downloadThroughput": -1,
                                    "uploadThroughput": -1})
            driver.refresh()
            if not driver.find_elements(By.ID, "convert"):
                return problems + ["with the server gone, the page does not open"]
            convert(driver, "SOS")
            expected = native_outputs(program, "SOS", ["--to-notes", "--svg=noty.svg"],
                                      ["noty.svg"])
            shown = len(driver.find_elements(By.CSS_SELECTOR, "#picture use[id^=n]"))
            if shown != expected["noty.svg"].count(b'<use id="n'):
                problems.append(f"offline, the page shows {shown} notes")

            events = [json.loads(entry["message"])["message"]
                      for entry in driver.get_log("performance")]
            navigations = [event["params"]["response"] for event in events
                           if event["method"] == "Network.responseReceived"
                           and event["params"]["type"] == "Document"]
            if not navigations or not navigations[-1].get("fromServiceWorker"):
                problems.append("offline, the page did not come from its service worker")
            own = {origin + "/"} | {origin + "/" + name for name in files}
            for url in sorted({event["params"]["request"]["url"] for event in events
                               if event["method"] == "Network.requestWillBeSent"}):
                if url not in own and not url.startswith(("data:", "blob:" + origin + "/")):
                    problems.append(f"the page asked for {url}")
            for path in sorted(set(asked)):
                if origin + path not in own:
                    problems.append(f"the server was asked for {path}")

            # A new build: another cache name, and a changed style.
            with open(os.path.join(folder, "service-worker.js"), encoding="utf-8") as entry:
                worker = entry.read()
            with open(os.path.join(folder, "service-worker.js"), "w", encoding="utf-8") as entry:
                entry.write(re.sub(r'const CACHE = "morsenotes-[^"]*";',
                                   'const CACHE = "morsenotes-new-build";', worker, count=1))
            with open(os.path.join(folder, "page.css"), "a", encoding="utf-8") as entry:
                entry.write("/* the new build */\n")
            driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                                   {"offline": False, "latency": 0, "downloadThroughput": -1,
                                    "uploadThroughput": -1})
            server = serve(folder, port=port)
            driver.refresh()
            driver.execute_async_script("""
                const done = arguments[0];
                navigator.serviceWorker.getRegistration()
                  .then((registration) => registration.update()).then(done, done);""")
            new_cache = "morsenotes-new-build " + origin + "/"

            def only_new_cache():
                found = kept_files(driver)
                return found if list(found) == [new_cache] else None

            kept = wait_for(only_new_cache, "the new build's cache alone")
            if list(kept.values()) != [wanted]:
                problems.append(f"the new build's worker keeps {kept}")
            style = driver.execute_async_script("""
                const done = arguments[1];
                caches.match(arguments[0]).then((kept) => kept.text()).then(done);""",
                                                origin + "/page.css")
            if "the new build" not in style:
                problems.append("the new build's worker keeps the old build's style")
        finally:
            driver.quit()
            stop(server)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--pictures")
    global ARGS
    ARGS = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="morsenotes-downloads-") as downloads, \
            tempfile.TemporaryDirectory(prefix="morsenotes-chromium-") as profile:
        os.environ.setdefault("HOME", profile)
        driver = browser(downloads)
        try:
            problems = check(driver, os.path.abspath(ARGS.program), downloads, ARGS.pictures)
            problems += served(driver, os.path.abspath(ARGS.program))
            problems += accessibility_problems(driver, os.path.abspath(ARGS.program))
            problems += keyboard_problems(driver, os.path.abspath(ARGS.program))
        finally:
            driver.quit()
        problems += offline(os.path.abspath(ARGS.program), downloads)
        problems += listening(os.path.abspath(ARGS.program), downloads)
    for problem in problems:
        print("check_page: " + problem)
    print(f"check_page: {len(problems)} problems")
    return 1 if problems else 0


ARGS = None

if __name__ == "__main__":
    sys.exit(main())
