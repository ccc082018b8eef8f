#!/usr/bin/env python3
"""Walks every system call of a run with every output on, in both kinds of
run (a direction, and the dialogue), under strace: at each call in turn a
SIGTERM, and at each write, close, fsync, rename, renameat2 and ftruncate an error.
After each run every target must be exactly as before or complete, and
all of them one or the other, no temporary may be left, the input must be unchanged, and the run must end
as the fault says: by the signal (status 143), or with status 1 and one
failure line (the dialogue: its report), or with status 0 and every target
complete where the fault hit a call whose failure changes nothing.

    check_fault_injection.py --program PROGRAM

Exit status 77: strace is missing or this machine forbids ptrace."""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folder_state import folder_state  # noqa: E402  (the checks' own helper)

SKIPPED = 77
RUN_LIMIT_SECONDS = 60
TEXT = b"Meet at the old oak.\nBring a torch, 2 ropes & 1 map!\n"
OLD = b"old bytes of a file that was there before"
FAULTED_CALLS = {"write": "ENOSPC", "close": "EIO", "fsync": "EIO", "rename": "EIO", "renameat2": "EIO",
                 "ftruncate": "EIO"}

DIRECTION_OUTPUTS = {"-o": "noty.rtf", "--midi": "noty.mid", "--musicxml": "noty.musicxml",
                     "--svg": "noty.svg", "--pdf": "noty.pdf", "--morse": "klic.txt"}
# Half of the targets are there before the run, the others are not.
OLD_TARGETS = ("noty.rtf", "noty.svg", "klic.txt")


class Kind:
    def __init__(self, name, arguments, stdin, targets, old_targets):
        self.name = name
        self.arguments = arguments
        self.stdin = stdin
        self.targets = targets
        self.old_targets = old_targets


KINDS = [
    Kind("with a direction",
         ["--to-notes"] + [f"{option}={name}" if option != "-o" else f"-o{name}"
                           for option, name in DIRECTION_OUTPUTS.items()],
         b"", list(DIRECTION_OUTPUTS.values()), OLD_TARGETS),
    Kind("the dialogue", [], b"DO M\n", ["vystup.rtf"], ()),
]


def prepare(folder, kind):
    with open(os.path.join(folder, "vstup.txt"), "wb") as text:
        text.write(TEXT)
    for name in kind.old_targets:
        with open(os.path.join(folder, name), "wb") as old:
            old.write(OLD)


def run(program, kind, folder, strace=None):
    """The status, the output and the error output of a run, and whether
    strace hit the call it was to fault: the count of some calls (those of
    mkstemp, for one) differs from run to run."""
    command = program + kind.arguments
    log = folder + ".calls"
    if strace is not None:
        command = ["strace", "-f", "-qq", "-o", log] + strace + ["--"] + command
    done = subprocess.run(command, cwd=folder, input=kind.stdin, capture_output=True,
                          timeout=RUN_LIMIT_SECONDS, check=False)
    injected = True
    if strace is not None:
        with open(log, encoding="utf-8", errors="replace") as calls:
            said = calls.read()
            injected = "INJECTED" in said or "si_code=SI_KERNEL" in said
        os.remove(log)
    return done.returncode, done.stdout, done.stderr, injected


def calls_of_a_run(program, kind):
    """Every system call of a clean run, by name, in order."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        prepare(folder, kind)
        log = os.path.join(folder, "..", os.path.basename(folder) + ".calls")
        subprocess.run(["strace", "-f", "-qq", "-o", log, "--"] + program + kind.arguments,
                       cwd=folder, input=kind.stdin, capture_output=True,
                       timeout=RUN_LIMIT_SECONDS, check=True)
        with open(log, encoding="utf-8", errors="replace") as calls:
            names = [match.group(1) for match in
                     (re.match(r"^(?:\d+\s+)?([a-z_0-9]+)\(", line) for line in calls) if match]
        os.remove(log)
        return names


def complete_outputs(program, kind):
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        prepare(folder, kind)
        status, _, _, _ = run(program, kind, folder)
        if status != 0:
            sys.exit(f"check_fault_injection: a clean run {kind.name} ended with {status}")
        return folder_state(folder)


def problems_after(kind, folder, before, complete, status, stdout, stderr, fault):
    problems = []
    after = folder_state(folder)
    if after.get("vstup.txt") != TEXT:
        problems.append("the input changed")
    for name in sorted(after):
        if name not in kind.targets and name != "vstup.txt":
            problems.append(f"{name} is left")
    for name in kind.targets:
        if after.get(name) not in (before.get(name), complete[name]):
            problems.append(f"{name} is neither as before nor complete")
    new = {name for name in kind.targets if after.get(name) == complete[name]
           and before.get(name) != complete[name]}
    if new and len(new) != len(kind.targets):
        problems.append(f"only {sorted(new)} of the outputs are new")
    if fault.startswith("signal"):
        if status != 128 + 15 and status != -15:
            problems.append(f"status {status} after the signal")
    elif status == 0:
        if any(after.get(name) != complete[name] for name in kind.targets) or stderr:
            problems.append("status 0, yet not every output is complete")
    elif status != 1:
        problems.append(f"status {status} after an error")
    elif kind.arguments and not re.fullmatch(rb"morsenotes: [^\n]+\n", stderr):
        problems.append(f"the failure line is {stderr!r}")
    elif not kind.arguments and b"Exception EInOutError" not in stdout:
        problems.append(f"the dialogue's report is missing: {stdout[-200:]!r}")
    return problems


def calls_of_the_program(calls):
    """The calls from the program's own first one on: those of the loader,
    which opens and closes the libraries before the program starts, and the
    exec and the exit, between which no code of the program runs, are
    left out."""
    first = calls.index("rt_sigaction") if "rt_sigaction" in calls else 0
    return [(index, name) for index, name in enumerate(calls)
            if index >= first and name not in ("execve", "exit_group")]


def walk(program, kind):
    calls = calls_of_a_run(program, kind)
    complete = complete_outputs(program, kind)
    seen = collections.Counter(calls[:calls_of_the_program(calls)[0][0]])
    faults = []
    for _, name in calls_of_the_program(calls):
        seen[name] += 1
        faults.append((f"signal at {name} #{seen[name]}",
                       [f"-e", f"inject={name}:signal=SIGTERM:when={seen[name]}"]))
        if name in FAULTED_CALLS:
            faults.append((f"{FAULTED_CALLS[name]} from {name} #{seen[name]}",
                           ["-e", f"inject={name}:error={FAULTED_CALLS[name]}:when={seen[name]}"]))
    failures = []
    missed = 0
    for fault, strace in faults:
        with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
            prepare(folder, kind)
            before = folder_state(folder)
            status, stdout, stderr, injected = run(program, kind, folder, strace)
            if not injected:
                missed += 1
                continue
            for problem in problems_after(kind, folder, before, complete, status, stdout, stderr,
                                          fault):
                failures.append(f"{kind.name}, {fault}: {problem}")
    return len(calls_of_the_program(calls)), len(faults) - missed, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if shutil.which("strace") is None:
        print("check_fault_injection: strace is missing")
        return SKIPPED
    program = [os.path.abspath(args.program)]
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True,
                           check=False)
    if probe.returncode != 0:
        print("check_fault_injection: this machine forbids ptrace")
        return SKIPPED
    all_failures = []
    for kind in KINDS:
        calls, faults, failures = walk(program, kind)
        print(f"{kind.name}: {calls} system calls walked, {faults} faults injected, "
              f"{len(failures)} broke a promise")
        all_failures += failures
    for failure in all_failures[:40]:
        print("  " + failure)
    return 1 if all_failures else 0


if __name__ == "__main__":
    sys.exit(main())
