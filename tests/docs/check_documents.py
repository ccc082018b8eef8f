#!/usr/bin/env python3
"""Checks the documents against the built program and the project version:
the README, the manual and the Windows README show the console lines that
the program prints, word for word, and list the same failure messages of the
dialogue's report; the version that --version shows, the
manual's title line, the Debian changelog and the package file names that
the README gives are all the project version.

Usage: check_documents.py --program PROGRAM --version VERSION --source FOLDER"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

DOCUMENTS = ("README.md", "man/morsenotes.1", "packaging/windows/README.txt.in")
# The manual writes a hyphen as \-, a blank that never stretches as "\ ", and
# marks fonts with \fB, \fI, \fR, \fP and words not to hyphenate with \%.
ROFF_ESCAPES = re.compile(r"\\f[BIRP]|\\%|\\(?=[- ])")
TOO_LONG_WORD = b"A" * 50


def run_dialogue(program, text, answers):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "vstup.txt"), "wb") as input_file:
            input_file.write(text)
        run = subprocess.run([program], cwd=folder, input=answers, capture_output=True,
                             timeout=60)
    return run.stdout.decode("ascii").split("\r\n")


def console_lines(program):
    """The question, the retry line and the word-too-long line, as printed."""
    question, retry, _, _ = run_dialogue(program, b"SOS", b"x\nDO M\n")
    _, too_long, _ = run_dialogue(program, TOO_LONG_WORD, b"DO M\n")
    return {"question": question, "retry line": retry, "word-too-long line": too_long}


def read_source(source, name):
    with open(os.path.join(source, name), encoding="utf-8") as document:
        text = document.read()
    return ROFF_ESCAPES.sub("", text) if name.startswith("man/") else text


def check_console_lines(program, source):
    faults = []
    for role, line in console_lines(program).items():
        if not line:
            faults.append(f"the program printed no {role}")
            continue
        for name in DOCUMENTS:
            if line not in read_source(source, name):
                faults.append(f"{name} does not show the {role} {line!r}")
    return faults


# Every message of the dialogue's report that a document's table must list.
REPORT_MESSAGES = {"File not found.", "Invalid filename.", "Too many open files.",
                   "File access denied.", "I/O error 32.", "I/O error 112.",
                   "Read beyond end of file.", "I/O error 6.", "I/O error N.",
                   "Out of memory."}
TABLE_START = "The second line says what failed:"


def table_lines(text):
    """The lines of a document from its failure table on."""
    return text[text.index(TABLE_START) + len(TABLE_START):].splitlines()


def readme_messages(text):
    messages = []
    for line in table_lines(text):
        if line.startswith("| `"):
            messages.append(line.split("`")[1])
        elif messages and not line.startswith("|"):
            break
    return messages


def manual_messages(text):
    messages = []
    for line in table_lines(text):
        if line == ".RE":
            break
        if line.startswith(".B "):
            messages.append(line[len(".B "):])
        elif line.startswith(".BI "):
            # Bold and italic pieces alternate, each a word or a quoted text.
            pieces = re.findall(r'"([^"]*)"|(\S+)', line[len(".BI "):])
            messages.append("".join(quoted or plain for quoted, plain in pieces))
    return messages


def windows_readme_messages(text):
    messages = []
    for line in table_lines(text):
        entry = re.match(r"^  (\S.*?\.)(?:\s{2,}|$)", line)
        if entry:
            messages.append(entry.group(1))
        elif messages and not line.startswith("   "):
            break
    return messages


def check_failure_tables(source):
    faults = []
    readers = {"README.md": readme_messages, "man/morsenotes.1": manual_messages,
               "packaging/windows/README.txt.in": windows_readme_messages}
    for name, reader in readers.items():
        listed = reader(read_source(source, name))
        if sorted(listed) != sorted(REPORT_MESSAGES):
            faults.append(f"{name} lists the failure messages {listed}, "
                          f"not {sorted(REPORT_MESSAGES)}")
    return faults


def check_versions(program, version, source):
    faults = []
    shown = subprocess.run([program, "--version"], capture_output=True, timeout=60)
    if shown.stdout.decode("ascii").splitlines()[:1] != [f"morsenotes {version}"]:
        faults.append(f"--version shows {shown.stdout!r}")

    manual = read_source(source, "man/morsenotes.1")
    title = re.search(r'^\.TH MORSENOTES 1 \S+ "morsenotes ([^"]*)"', manual, re.M)
    if not title or title.group(1) != version:
        faults.append("the manual's title line does not give the version " + version)

    changelog = read_source(source, "packaging/changelog").splitlines()[0]
    if not changelog.startswith(f"morsenotes ({version}) "):
        faults.append(f"the changelog's latest entry is {changelog!r}")

    readme = read_source(source, "README.md")
    for pattern in (r"morsenotes_([^_\s]+)_amd64\.deb",
                    r"morsenotes-([^-\s]+)-windows-x86_64\.zip"):
        named = set(re.findall(pattern, readme))
        if named != {version}:
            faults.append(f"README.md names the package file {pattern} with {sorted(named)}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)

    faults = check_console_lines(program, arguments.source)
    faults += check_versions(program, arguments.version, arguments.source)
    faults += check_failure_tables(arguments.source)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print("document checks passed")


if __name__ == "__main__":
    main()
