#!/usr/bin/env python3
"""Gives every option that takes a file an empty name, as an unset variable
of a script does, in both directions where it belongs, and checks that each
run is refused as misuse: one line naming the option, the hint, status 2,
and no file opened or made. The further outputs are read from the usage
text, so that a new one is walked too.

    check_empty_names.py PROGRAM
"""

import os
import re
import subprocess
import sys
import tempfile

HINT = "Try 'morsenotes --help'.\n"


def further_outputs(program):
    usage = subprocess.run([program, "--help"], capture_output=True, text=True,
                           check=True).stdout
    return re.findall(r"^ +(--[a-z]+)=FILE", usage, re.MULTILINE)


def cases(program):
    """(arguments, the option as the line names it) for every option."""
    found = []
    for direction in ("--to-notes", "--to-text"):
        found.append(([direction, "-i", ""], "-i"))
        found.append(([direction, "--input="], "-i"))
        found.append(([direction, "-o", ""], "-o"))
    for option in further_outputs(program):
        found.append((["--to-notes", option + "="], option))
        found.append((["--to-notes", option, ""], option))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    failures = []
    all_cases = cases(program)
    if len(all_cases) < 8:
        sys.exit(f"check_empty_names: only {len(all_cases)} cases from the usage text")
    for arguments, shown in all_cases:
        with tempfile.TemporaryDirectory(prefix="morsenotes-empty-") as folder:
            with open(os.path.join(folder, "vstup.txt"), "w", encoding="ascii") as text:
                text.write("SOS")
            done = subprocess.run([program] + arguments, cwd=folder, capture_output=True,
                                  text=True, stdin=subprocess.DEVNULL, timeout=60)
            expected = f"morsenotes: empty file name for {shown}\n" + HINT
            entries = sorted(os.listdir(folder))
            if done.returncode != 2 or done.stderr != expected or done.stdout \
                    or entries != ["vstup.txt"]:
                failures.append(f"{arguments}: status {done.returncode}, stderr "
                                f"{done.stderr!r}, files {entries}")
    for failure in failures:
        print(failure)
    print(f"{len(all_cases) - len(failures)} of {len(all_cases)} empty names refused")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
