#!/usr/bin/env python3
"""Walks every system call of a run with every output on, in three kinds of
run (a direction, a direction on a file system that cannot exchange two
names, and the dialogue), under strace: at each call in turn a SIGTERM, and
at each call that can fail for the outside world's reasons (a write, close,
fsync, rename, link, unlink, lock, a file's status, an open) an error.
After each run the run must end as the fault says, and its files with it:

- by the signal (status 143), every target as before and no temporary
  left; or, a signal that comes after the commit being too late, status 0
  and every target complete;
- with status 1 and one failure line (the dialogue: its report), every
  target as before and no temporary left; or, a failure after the commit,
  a line that says the outputs are in place, every target complete, and
  nothing left but an old copy that the line names;
- with status 0 and every target complete where the fault hit a call whose
  failure changes nothing.

The dialogue writes "vystup.rtf" in place: a signal after its close leaves
it complete. Then a few runs that no injection can make: a target whose
name is as long as a name may be, a new target whose name another program
takes while the run writes, and another program that saves its files over
the targets in the middle of the commit.

    check_fault_injection.py --program PROGRAM

Exit status 77: strace is missing or this machine forbids ptrace."""

import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folder_state import folder_state, why_runs_cannot_be_traced  # noqa: E402  (the checks' own helper)

SKIPPED = 77
RUN_LIMIT_SECONDS = 60
TEXT = b"Meet at the old oak.\nBring a torch, 2 ropes & 1 map!\n"
OLD = b"old bytes of a file that was there before"
FAULTED_CALLS = {"write": "ENOSPC", "close": "EIO", "fsync": "EIO", "rename": "EIO",
                 "renameat2": "EIO", "ftruncate": "EIO", "unlink": "EIO", "link": "EIO",
                 "flock": "ENOLCK", "newfstatat": "EIO", "fstat": "EIO", "openat": "EMFILE",
                 "fchmod": "EPERM"}
IN_PLACE = b"the outputs are in place"

DIRECTION_OUTPUTS = {"-o": "noty.rtf", "--midi": "noty.mid", "--musicxml": "noty.musicxml",
                     "--svg": "noty.svg", "--pdf": "noty.pdf", "--morse": "klic.txt"}
DIRECTION_ARGUMENTS = ["--to-notes"] + [f"{option}={name}" if option != "-o" else f"-o{name}"
                                        for option, name in DIRECTION_OUTPUTS.items()]


class Kind:
    def __init__(self, name, arguments, stdin, targets, old_targets, base_strace=(),
                 left_alone=()):
        self.name = name
        self.arguments = arguments
        self.stdin = stdin
        self.targets = targets
        self.old_targets = old_targets
        # Faults that every run of the kind has, and the calls that the walk
        # then cannot fault as well.
        self.base_strace = list(base_strace)
        self.left_alone = set(left_alone)

    @property
    def dialogue(self):
        return not self.arguments


KINDS = [
    # Half of the targets are there before the run, the others are not.
    Kind("with a direction", DIRECTION_ARGUMENTS, b"", list(DIRECTION_OUTPUTS.values()),
         ("noty.rtf", "noty.svg", "klic.txt")),
    # The old targets are the first three outputs, so that the commit's
    # first three renameat2 calls are its exchanges: each old file gets a
    # second name instead, and the temporary replaces it.
    Kind("where names cannot be exchanged", DIRECTION_ARGUMENTS, b"",
         list(DIRECTION_OUTPUTS.values()), ("noty.rtf", "noty.mid", "noty.musicxml"),
         base_strace=["-e", "inject=renameat2:error=EINVAL:when=1..3"],
         left_alone=["renameat2"]),
    Kind("the dialogue", [], b"DO M\n", ["vystup.rtf"], ()),
]


def prepare(folder, kind):
    with open(os.path.join(folder, "vstup.txt"), "wb") as text:
        text.write(TEXT)
    for name in kind.old_targets:
        with open(os.path.join(folder, name), "wb") as old:
            old.write(OLD)


def run(program, kind, folder, strace=(), faulted=None):
    """The status, the output and the error output of a run, and whether
    strace hit the call `faulted` that it was to fault: the count of some
    calls differs from run to run."""
    log = folder + ".calls"
    command = ["strace", "-f", "-qq", "-o", log] + kind.base_strace + list(strace) + ["--"]
    done = subprocess.run(command + program + kind.arguments, cwd=folder, input=kind.stdin,
                          capture_output=True, timeout=RUN_LIMIT_SECONDS, check=False)
    with open(log, encoding="utf-8", errors="replace") as calls:
        said = calls.read()
    os.remove(log)
    injected = faulted is None or "si_code=SI_KERNEL" in said or re.search(
        rf"^(?:\d+\s+)?{faulted}\(.*\(INJECTED\)", said, re.MULTILINE) is not None
    return done.returncode, done.stdout, done.stderr, injected, said


def calls_of_a_run(program, kind):
    """Every system call of a clean run, by name, in order, and the
    outputs that it leaves."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        prepare(folder, kind)
        status, _, stderr, _, said = run(program, kind, folder)
        if status != 0:
            sys.exit(f"check_fault_injection: a clean run {kind.name} ended with {status}: "
                     f"{stderr!r}")
        names = [match.group(1) for match in
                 (re.match(r"^(?:\d+\s+)?([a-z_0-9]+)\(", line) for line in said.splitlines())
                 if match]
        return names, folder_state(folder)


def problems_after(kind, folder, before, complete, status, stdout, stderr, fault):
    problems = []
    after = folder_state(folder)
    if after.get("vstup.txt") != TEXT:
        problems.append("the input changed")
    all_before = all(after.get(name) == before.get(name) for name in kind.targets)
    all_complete = all(after.get(name) == complete[name] for name in kind.targets)
    left = sorted(name for name in after if name not in kind.targets and name != "vstup.txt")
    in_place = status == 1 and IN_PLACE in stderr
    for name in left:
        if not (in_place and name.encode() in stderr):
            problems.append(f"{name} is left")
    if fault.startswith("signal"):
        if status in (143, -15):
            if kind.dialogue:
                if not (all_before or all_complete):
                    problems.append("after the signal vystup.rtf is neither as before nor complete")
            elif not all_before:
                problems.append("after the signal the targets are not as before")
        elif status != 0 or stderr or not all_complete:
            problems.append(f"status {status} after the signal, {stderr!r}, "
                            f"complete: {all_complete}")
    elif status == 0:
        if not all_complete or stderr:
            problems.append(f"status 0, yet not every output is complete: {stderr!r}")
    elif status != 1:
        problems.append(f"status {status} after an error")
    elif not kind.dialogue and not re.fullmatch(rb"morsenotes: [^\n]+\n", stderr):
        problems.append(f"the failure line is {stderr!r}")
    elif kind.dialogue and b"Exception EInOutError" not in stdout:
        problems.append(f"the dialogue's report is missing: {stdout[-200:]!r}")
    elif in_place and not all_complete:
        problems.append("the line says the outputs are in place, yet they are not complete")
    elif not in_place and not all_before:
        problems.append("a failed run changed its targets")
    return problems


def calls_of_the_program(calls):
    """The calls from the program's own first one on: those of the loader,
    which opens and closes the libraries before the program starts, and the
    exec and the exit, between which no code of the program runs, are
    left out."""
    first = calls.index("rt_sigaction") if "rt_sigaction" in calls else 0
    return [(index, name) for index, name in enumerate(calls)
            if index >= first and name not in ("execve", "exit_group")]


def one_fault(program, kind, complete, fault, faulted, strace):
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        prepare(folder, kind)
        before = folder_state(folder)
        status, stdout, stderr, injected, _ = run(program, kind, folder, strace, faulted)
        if not injected:
            return None
        return [f"{kind.name}, {fault}: {problem}" for problem in
                problems_after(kind, folder, before, complete, status, stdout, stderr, fault)]


def walk(program, kind, pool):
    calls, complete = calls_of_a_run(program, kind)
    program_calls = calls_of_the_program(calls)
    seen = collections.Counter(calls[:program_calls[0][0]])
    faults = []
    for _, name in program_calls:
        seen[name] += 1
        if name in kind.left_alone:
            continue
        faults.append((f"signal at {name} #{seen[name]}", name,
                       ["-e", f"inject={name}:signal=SIGTERM:when={seen[name]}"]))
        if name in FAULTED_CALLS:
            faults.append((f"{FAULTED_CALLS[name]} from {name} #{seen[name]}", name,
                           ["-e", f"inject={name}:error={FAULTED_CALLS[name]}:when={seen[name]}"]))
    outcomes = list(pool.map(lambda fault: one_fault(program, kind, complete, *fault), faults))
    failures = [problem for outcome in outcomes if outcome for problem in outcome]
    injected = sum(outcome is not None for outcome in outcomes)
    return len(program_calls), injected, failures


def wait_for(condition, process):
    deadline = time.monotonic() + RUN_LIMIT_SECONDS
    while not condition():
        if process.poll() is not None or time.monotonic() > deadline:
            raise AssertionError("the run never reached the moment")
        time.sleep(0.01)


def open_when_read(fifo, process):
    """The writing end of a FIFO, once the run has opened its reading end."""
    descriptor = None

    def opened():
        nonlocal descriptor
        try:
            descriptor = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return False
        os.set_blocking(descriptor, True)
        return True

    wait_for(opened, process)
    return descriptor


def long_names(program):
    """A target whose name is as long as a name in a folder may be, there
    before and not: the temporary beside it must not make it fail."""
    problems = []
    for old in (False, True):
        with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
            name = "n" * 251 + ".rtf"
            with open(os.path.join(folder, "in.txt"), "wb") as text:
                text.write(TEXT)
            if old:
                with open(os.path.join(folder, name), "wb") as entry:
                    entry.write(OLD)
            done = subprocess.run(program + ["--to-notes", "-iin.txt", f"-o{name}"], cwd=folder,
                                  capture_output=True, timeout=RUN_LIMIT_SECONDS, check=False)
            after = folder_state(folder)
            if done.returncode != 0 or done.stderr:
                problems.append(f"a name of 255 bytes, old {old}: status {done.returncode}, "
                                f"{done.stderr!r}")
            elif sorted(after) != sorted(["in.txt", name]) or after[name] == OLD:
                problems.append(f"a name of 255 bytes, old {old}: the folder holds {sorted(after)}")
    return problems


def lost_race(program):
    """While the run reads its input, another program makes a file under
    the name of a new target: the commit must not replace that file, must
    put back what it has put in place already, and says that the target is
    in use."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        fifo = os.path.join(folder, "vstup.txt")
        os.mkfifo(fifo)
        for name in ("noty.rtf", "klic.txt"):
            with open(os.path.join(folder, name), "wb") as entry:
                entry.write(OLD)
        process = subprocess.Popen(program + ["--to-notes", "-ivstup.txt"] + DIRECTION_ARGUMENTS[1:],
                                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        feed = open_when_read(fifo, process)
        wait_for(lambda: any(entry.startswith(".noty.mid.morsenotes-")
                             for entry in os.listdir(folder)), process)
        with open(os.path.join(folder, "noty.mid"), "wb") as theirs:
            theirs.write(b"another program's file")
        os.write(feed, TEXT)
        os.close(feed)
        _, stderr = process.communicate(timeout=RUN_LIMIT_SECONDS)
        os.remove(fifo)
        after = folder_state(folder)
        expected = {"noty.rtf": OLD, "klic.txt": OLD, "noty.mid": b"another program's file"}
        problems = []
        if process.returncode != 1 or stderr != b"morsenotes: noty.mid: is in use by another program\n":
            problems.append(f"a lost race: status {process.returncode}, {stderr!r}")
        if after != expected:
            problems.append(f"a lost race: the folder holds {sorted(after)}")
        return problems


def saved_over_during_the_commit(program):
    """Another program saves its own file over a target that the run has
    just put in place, and makes a file under the name of the next, new,
    target: the run, held by strace right after its first step, meets the
    name taken, and must undo only what is still its own. The other
    program's files stay, and so does the old file, which the run set
    beside its target: nothing of anyone's is lost."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as text:
            text.write(TEXT)
        arguments = ["--to-notes", "-iin.txt", "-oo.rtf", "--midi=o.mid"]
        complete = complete_of(program, arguments)
        with open(os.path.join(folder, "o.rtf"), "wb") as old:
            old.write(OLD)
        process = subprocess.Popen(
            ["strace", "-f", "-qq", "-o", os.devnull, "-e",
             "inject=renameat2:delay_exit=2000000:when=1", "--"] + program + arguments,
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wait_for(lambda: folder_state(folder).get("o.rtf") == complete["o.rtf"], process)
        theirs = {"o.rtf": b"their own o.rtf", "o.mid": b"their own o.mid"}
        for name, bytes_ in theirs.items():
            with open(os.path.join(folder, name + ".saving"), "wb") as entry:
                entry.write(bytes_)
            os.replace(os.path.join(folder, name + ".saving"), os.path.join(folder, name))
        _, stderr = process.communicate(timeout=RUN_LIMIT_SECONDS)
        after = folder_state(folder)
        problems = []
        if process.returncode != 1 or stderr != b"morsenotes: o.mid: is in use by another program\n":
            problems.append(f"saved over: status {process.returncode}, {stderr!r}")
        if any(after.get(name) != bytes_ for name, bytes_ in theirs.items()):
            problems.append("saved over: the other program's files did not stay")
        kept = [name for name, bytes_ in after.items() if bytes_ == OLD]
        if len(kept) != 1:
            problems.append(f"saved over: the old file is not kept once beside: {sorted(after)}")
        return problems


def complete_of(program, arguments):
    """The outputs of a clean run of `arguments` on TEXT."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-faults-") as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as text:
            text.write(TEXT)
        subprocess.run(program + arguments, cwd=folder, check=True, timeout=RUN_LIMIT_SECONDS)
        return folder_state(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    why_not = why_runs_cannot_be_traced()
    if why_not:
        print(f"check_fault_injection: {why_not}")
        return SKIPPED
    program = [os.path.abspath(args.program)]
    all_failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for kind in KINDS:
            calls, faults, failures = walk(program, kind, pool)
            print(f"{kind.name}: {calls} system calls walked, {faults} faults injected, "
                  f"{len(failures)} broke a promise")
            all_failures += failures
    for check in (long_names, lost_race, saved_over_during_the_commit):
        failures = check(program)
        print(f"{check.__name__.replace('_', ' ')}: {len(failures)} broke a promise")
        all_failures += failures
    for failure in all_failures[:40]:
        print("  " + failure)
    return 1 if all_failures else 0


if __name__ == "__main__":
    sys.exit(main())
