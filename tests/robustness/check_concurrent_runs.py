#!/usr/bin/env python3
"""Two runs with every output on, of two different texts, on the same
output names at the same moment, many times over, with the targets there
before and not: afterwards every output is one run's, all of them the same
run's, or, where both were refused, as before; no temporary is left.

    check_concurrent_runs.py --program PROGRAM
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folder_state import folder_state  # noqa: E402  (the checks' own helper)

TRIALS = 25
OUTPUTS = ["-onoty.rtf", "--midi=noty.mid", "--musicxml=noty.musicxml", "--svg=noty.svg",
           "--pdf=noty.pdf", "--morse=klic.txt"]
NAMES = ["noty.rtf", "noty.mid", "noty.musicxml", "noty.svg", "noty.pdf", "klic.txt"]
TEXTS = {"a.txt": b"Meet at the old oak. " * 40, "b.txt": b"Bring a torch and 2 ropes. " * 40}


def outputs_of(program, text):
    with tempfile.TemporaryDirectory(prefix="morsenotes-concurrent-") as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as entry:
            entry.write(text)
        subprocess.run(program + ["--to-notes", "-iin.txt"] + OUTPUTS, cwd=folder, check=True)
        return {name: value for name, value in folder_state(folder).items() if name in NAMES}


def trial(program, expected, old):
    with tempfile.TemporaryDirectory(prefix="morsenotes-concurrent-") as folder:
        for name, text in TEXTS.items():
            with open(os.path.join(folder, name), "wb") as entry:
                entry.write(text)
        if old:
            for name in NAMES:
                with open(os.path.join(folder, name), "wb") as entry:
                    entry.write(b"old")
        before = {name: value for name, value in folder_state(folder).items() if name in NAMES}
        runs = [subprocess.Popen(program + ["--to-notes", f"-i{name}"] + OUTPUTS, cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                for name in TEXTS]
        statuses = [run.wait(timeout=60) for run in runs]
        after = folder_state(folder)
        left = sorted(set(after) - set(NAMES) - set(TEXTS))
        outputs = {name: value for name, value in after.items() if name in NAMES}
        problems = [f"{name} is left" for name in left]
        if any(status not in (0, 1) for status in statuses):
            problems.append(f"statuses {statuses}")
        sets = [expected[name] for name in TEXTS if statuses[list(TEXTS).index(name)] == 0]
        if sets and outputs not in sets:
            problems.append("the outputs are not the set of a run that ended well")
        if not sets and outputs != before:
            problems.append("both runs failed, yet the outputs changed")
        return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    program = [os.path.abspath(parser.parse_args().program)]
    expected = {name: outputs_of(program, text) for name, text in TEXTS.items()}
    failures = []
    for number in range(TRIALS):
        for old in (False, True):
            failures += [f"trial {number}, old outputs {old}: {problem}"
                         for problem in trial(program, expected, old)]
    for failure in failures:
        print(failure)
    print(f"{2 * TRIALS} trials, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
