#!/usr/bin/env python3
"""Runs the web core in Node and the native program on the same cases and
compares every output's bytes, the exit status, standard output and the
failure line. The cases: those of the end-to-end table that are only an
input and options with a direction; every input of the rule table, to
notes with every output and to text with and without --plain, with each
notation and alphabet; and random texts and Morse with each option set.
For Morse to text, the notation that the core tells the page it read must be
the one that, given, gives the same result. The failure that the core gives
the page as data must make the failure line again, and a few are checked
field by field. A run set for a screen's width draws its SVG picture that
wide, its PDF still on A4, and leaves the document, the MIDI file and the
runs after it as they were.

    check_core.py --program PROGRAM --core CORE.js
"""

import argparse
import base64
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402  (the end-to-end table's own reader)

EVERY_OUTPUT = ["--midi=out.midi", "--musicxml=out.musicxml", "--svg=out.svg",
                "--pdf=out.pdf", "--morse=out.morse"]
OPTION_SETS = [
    ["--to-notes", "-o", "vystup.rtf"] + EVERY_OUTPUT,
    ["--to-notes", "-o", "vystup.rtf", "--tempo=72", "--instrument=74", "--title=Oak <&> \"x\"",
     "--svg=out.svg", "--pdf=out.pdf", "--midi=out.midi"],
    ["--to-text", "-o", "vystup.rtf"],
    ["--to-text", "--plain", "-o", "slova.txt"],
    ["--to-notes", "-o", "vystup.rtf", "--alphabet=itu", "--notation=spaces"] + EVERY_OUTPUT,
    ["--to-notes", "-o", "vystup.rtf", "--alphabet=czech", "--notation=lines",
     "--morse=out.morse", "--svg=out.svg"],
    ["--to-text", "--plain", "-o", "slova.txt", "--alphabet=czech"],
    ["--to-text", "-o", "vystup.rtf", "--alphabet=itu", "--notation=spaces"],
    # The WAV file's samples at the fastest tempo, which keeps it small.
    ["--to-notes", "-o", "vystup.rtf", "--tempo=400", "--instrument=15", "--wav=out.wav",
     "--midi=out.midi"],
]
NOTATIONS = ("slashes", "spaces", "lines")
SPECIAL_FIELDS = ("held", "record_locked", "modes", "run_as_nobody", "stdout_to",
                  "file_size_limit", "folder_removed", "linux_only")


def only_input_and_options(case):
    if not any(word in ("--to-notes", "--to-text") for word in case.arguments):
        return False
    if any(getattr(case, field) for field in SPECIAL_FIELDS):
        return False
    if case.stdin not in (None, b"") or isinstance(case.stdout, str):
        return False
    # The page's files are in memory, in no folder.
    names = [name for name, _, _ in case.entries] + case.arguments
    return all(kind == "file" for _, kind, _ in case.entries) and not any("/" in name
                                                                          for name in names)


# A run's failure as the page is given it: the words of its kind (and of
# its frame), its place, the place's number and note, and its values.
TEXT = ["--to-text", "-o", "vystup.rtf"]
NOTE = "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration></note>"
FAILURE_CASES = [
    (TEXT, b".-/........../", ("", "a Morse letter of more than 9 signs", "line", "1", "", [])),
    (TEXT, b".-/\n-.-", ("", "the Morse ends inside a letter (no \"/\" after it)", "line", "2", "",
                         [])),
    (TEXT, b".- -...\n.-/-.../", ("", "the Morse is written in %1 and in %2: give --notation=%1 or "
                                  "--notation=%2", "line", "2", "", ["slashes", "spaces"])),
    (TEXT, b"MThd\0\0\0\x06\0\x02\0\x01\x01\xe0",
     ("", "the MIDI file is of format 2, whose tracks are sequences of their own", "", "", "", [])),
    (TEXT, b'<?xml version="1.0"?>\n<score-partwise>\n<part>\n</score-partwise>\n',
     ("the score's XML is broken at line %N: %R", "the end tag </%1> ends %2", "line", "4", "",
      ["score-partwise", "<part>"])),
    (TEXT, ('<?xml version="1.0"?>\n<score-partwise><part id="P1"><measure number="1"><attributes>'
            '<divisions>2</divisions></attributes>' + NOTE * 10 + "</measure></part>"
            "</score-partwise>").encode(), ("", "a letter of more than 9 notes", "bar", "1", "", [])),
    (TEXT + ["--check"], "melody of EEEE, its first key a semitone up",
     ("", "%1 where the text gives %2", "bar", "1", "1", ["D#4", "D4"])),
    (["--to-notes", "-o", "vystup.rtf", "--tempo=7"], b"E",
     ("", "option %1 takes a whole number from %2 to %3, not %4", "", "", "",
      ["'--tempo'", "20", "400", "'7'"])),
]


def failure_input(program, given):
    if isinstance(given, bytes):
        return given
    with tempfile.TemporaryDirectory(prefix="morsenotes-web-") as folder:
        with open(os.path.join(folder, "vstup.txt"), "wb") as text:
            text.write(b"EEEE")
        subprocess.run([program, "--to-notes", "--midi=noty.mid"], cwd=folder, check=True)
        with open(os.path.join(folder, "noty.mid"), "rb") as midi:
            melody = bytearray(midi.read())
    first = melody.index(0x90)
    melody[first + 1] += 1
    return bytes(melody)


def english_line(failure):
    """The failure line that the core's data gives, as the program forms it."""
    def filled(words, inner):
        def value(mark):
            code = mark.group(1)
            if code in "NR":
                return failure["number"] if code == "N" else inner
            values = failure["values"]
            return values[int(code) - 1] if int(code) <= len(values) else ""
        return re.sub(r"%([1-4NR])", value, words)
    words = failure["frameWords"] if failure["frame"] else failure["words"]
    text = filled(words, filled(failure["words"], ""))
    if failure["place"] and "%N" not in words:
        place = {"line": "line ", "bar": "bar "}.get(failure["place"], "") + failure["number"]
        text = place + (f", note {failure['note']}" if failure["note"] else "") + ": " + text
    return "morsenotes: " + (failure["name"] + ": " if failure["name"] else "") + text


def failure_problems(answer, expected_stderr, kinds):
    failure = answer.get("failure")
    if answer["status"] == 0 or not expected_stderr:
        return ["a failure after a run that ended well"] if failure else []
    if failure is None:
        return ["no failure given"]
    problems = []
    if english_line(failure) != expected_stderr.decode("utf-8", "replace").split("\n")[0]:
        problems.append(f"the failure {failure} makes another line")
    if kinds[failure["kind"]] != failure["words"] or kinds[failure["frame"]] != failure["frameWords"]:
        problems.append(f"the kinds' numbers {failure['frame']}, {failure['kind']} are not their words")
    return problems


def table_cases(root):
    cases = []
    e2e = run_cases.parse_table(os.path.join(root, "tests", "e2e", "cases.txt"))
    for case in e2e:
        if only_input_and_options(case):
            cases.append((case.name, case.arguments,
                          {name: value for name, _, value in case.entries}))
    rules = run_cases.parse_table(os.path.join(root, "tests", "rules", "conversions.txt"))
    for case in rules:
        files = {name: value for name, kind, value in case.entries if kind == "file"}
        if "vstup.txt" not in files:
            continue
        for number, options in enumerate(OPTION_SETS):
            cases.append((f"{case.name} {number}", options, {"vstup.txt": files["vstup.txt"]}))
    return cases


def random_cases(count):
    generator = random.Random(2026)
    pieces = ["SOS", "Meet", "at", "the", "old", "oak.", "2026", "-", "ř", "é", "€", "\n",
              "<&>", "\\{}", "x" * 49, ".", "<SK>", "<SOS>", "chata", "CH", "12.345", ",", "?"]
    morse = [".../", "---/", "/", ".-/", "-..../", "\n", " ", "........../", "?/", " / ", "  ",
             "\u00b7", "\u2212", " | ", ".-.-.-/", "----/", "\n\n", "... ", "-.- "]
    cases = []
    for number in range(count):
        text = " ".join(generator.choice(pieces) for _ in range(generator.randint(0, 30)))
        code = "".join(generator.choice(morse) for _ in range(generator.randint(0, 40)))
        options = OPTION_SETS[number % len(OPTION_SETS)]
        source = code if "--to-text" in options else text
        cases.append((f"random {number}", options, {"vstup.txt": source.encode("utf-8")}))
    return cases


def run_native(program, arguments, files):
    with tempfile.TemporaryDirectory(prefix="morsenotes-web-") as folder:
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as entry:
                entry.write(data)
        done = subprocess.run([program] + arguments, cwd=folder, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=60, check=False)
        after = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as entry:
                after[name] = entry.read()
        return {"status": done.returncode, "stdout": done.stdout, "stderr": done.stderr,
                "files": after}


def input_name(arguments):
    return arguments[arguments.index("-i") + 1] if "-i" in arguments else "vstup.txt"


# The formats that their first bytes show, whatever the notation.
MELODY_FORMATS = ("midi", "musicxml", "mxl")

# A screen's width in millimetres, and the width that the picture takes:
# between the narrowest screen and the A4 page.
SCREEN_WIDTHS = ((84, "84mm"), (30, "60mm"), (500, "210mm"))
SCREEN_ARGUMENTS = ["--to-notes", "--title=Meet me", "--svg=noty.svg", "--pdf=noty.pdf",
                    "--midi=noty.mid", "--musicxml=noty.musicxml"]
SCREEN_TEXT = b"Meet at the old oak at dawn, bring the map and 3 torches.\n"


def screen_problems(width, shown, answer, native):
    """The screen run's picture is `shown` wide, laid out otherwise than the
    A4 page's, its PDF still an A4 page; the outputs that hold no layout are
    the native ones."""
    found = {key: base64.b64decode(value) for key, value in answer["files"].items()}
    svg = found.get("noty.svg", b"")
    problems = []
    if f'width="{shown}"'.encode() not in svg[:400] or svg == native["files"]["noty.svg"]:
        problems.append(f"set for a screen of {width} mm, the picture begins {svg[:300]!r}")
    if b"/MediaBox [0 0 595.276 841.89]" not in found.get("noty.pdf", b""):
        problems.append(f"set for a screen of {width} mm, the PDF is not an A4 page")
    for name in sorted(set(native["files"]) - {"noty.svg", "noty.pdf", "noty.musicxml"}):
        if found.get(name) != native["files"][name]:
            problems.append(f"set for a screen of {width} mm, {name} differs")
    return problems


def without(files, names):
    return {name: data for name, data in files.items() if name not in names}


def notation_problems(program, arguments, files, expected, notation):
    """The notation that the core tells the page is the one the run read:
    given it, the native run gives the same; and none is told where the run
    stopped because the notation could not be told."""
    if notation in MELODY_FORMATS:
        return []
    if notation not in NOTATIONS + ("",):
        return [f"the core tells the notation {notation!r}"]
    unclear = b"the Morse is written in" in expected["stderr"]
    if any(word.startswith("--notation=") for word in arguments):
        return []
    if notation == "":
        return [] if unclear else ["the core tells no notation for a run that read one"]
    given = run_native(os.path.abspath(program), arguments + ["--notation=" + notation], files)
    # The notation given writes the key in it too.
    keys = {word.split("=", 1)[1] for word in arguments if word.startswith("--morse=")}
    if (without(given["files"], keys) != without(expected["files"], keys)
            or given["stdout"] != expected["stdout"]):
        return [f"read as {notation}, the run gives another result"]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--core", required=True)
    args = parser.parse_args()
    root = os.path.join(HERE, "..", "..")
    cases = table_cases(root) + random_cases(60)
    native = [run_native(os.path.abspath(args.program), arguments, files)
              for _, arguments, files in cases]
    failure_inputs = [failure_input(os.path.abspath(args.program), given) for _, given, _ in FAILURE_CASES]
    cases += [(f"failure {number}", arguments, {"vstup.txt": given})
              for number, ((arguments, _, _), given) in enumerate(zip(FAILURE_CASES,
                                                                      failure_inputs))]
    native += [run_native(os.path.abspath(args.program), arguments, files)
               for _, arguments, files in cases[len(native):]]
    requests = [json.dumps({"kinds": True})]
    screen_native = run_native(os.path.abspath(args.program), SCREEN_ARGUMENTS,
                               {"vstup.txt": SCREEN_TEXT})
    for width, _ in SCREEN_WIDTHS:
        requests.append(json.dumps({
            "arguments": SCREEN_ARGUMENTS, "screenWidth": width,
            "names": sorted(screen_native["files"]),
            "files": {"vstup.txt": base64.b64encode(SCREEN_TEXT).decode()}}))
    for (_, arguments, files), result in zip(cases, native):
        names = sorted(set(result["files"]) | set(files) | {"vystup.rtf", "slova.txt"}
                       | {word.split("=", 1)[1] for word in arguments if word.startswith("--")
                          and "=" in word and not word.startswith(("--tempo", "--title",
                                                                   "--instrument", "--notation",
                                                                   "--alphabet"))})
        request = {"arguments": arguments, "names": names,
                   "files": {name: base64.b64encode(data).decode()
                             for name, data in files.items()}}
        if "--to-text" in arguments and input_name(arguments) in files:
            request["recognise"] = input_name(arguments)
        requests.append(json.dumps(request))
    environment = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    done = subprocess.run(["node", os.path.join(HERE, "run_core.js"), os.path.abspath(args.core)],
                          input="\n".join(requests) + "\n", capture_output=True, text=True,
                          env=environment, timeout=600, check=False)
    answers = [json.loads(line) for line in done.stdout.splitlines()]
    kinds = answers.pop(0)["kinds"] if answers else []
    screen_answers, answers = answers[:len(SCREEN_WIDTHS)], answers[len(SCREEN_WIDTHS):]
    if done.returncode != 0 or len(answers) != len(cases):
        sys.exit(f"check_core: Node gave {len(answers)} answers for {len(cases)} cases: "
                 f"{done.stderr[-2000:]}")
    failures = []
    for (width, shown), answer in zip(SCREEN_WIDTHS, screen_answers):
        failures += screen_problems(width, shown, answer, screen_native)
    for (name, arguments, files), expected, answer in zip(cases, native, answers):
        found = {key: base64.b64decode(value) for key, value in answer["files"].items()}
        problems = []
        if answer["status"] != expected["status"]:
            problems.append(f"status {answer['status']}, natively {expected['status']}")
        for stream in ("stdout", "stderr"):
            if base64.b64decode(answer[stream]) != expected[stream]:
                problems.append(f"{stream} {base64.b64decode(answer[stream])[:200]!r}, natively "
                                f"{expected[stream][:200]!r}")
        for file_name in sorted(set(found) | set(expected["files"])):
            if found.get(file_name) != expected["files"].get(file_name):
                problems.append(f"{file_name} differs")
        if "--to-text" in arguments and input_name(arguments) in files:
            problems += notation_problems(args.program, arguments, files, expected,
                                          answer.get("notation"))
        problems += failure_problems(answer, expected["stderr"], kinds)
        failures += [f"{name}: {problem}" for problem in problems]
    for (name, _, files), answer, (_, _, wanted) in zip(cases[-len(FAILURE_CASES):],
                                                         answers[-len(FAILURE_CASES):],
                                                         FAILURE_CASES):
        failure = answer.get("failure") or {}
        given = (failure.get("frameWords") if failure.get("frame") else "", failure.get("words"),
                 failure.get("place"), failure.get("number"), failure.get("note"),
                 failure.get("values"))
        if given != wanted or failure.get("name") not in ("vstup.txt", ""):
            failures.append(f"{name}: the failure is {failure}, not {wanted}")
    for failure in failures[:40]:
        print(failure)
    print(f"{len(cases)} cases, {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
