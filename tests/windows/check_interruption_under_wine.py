#!/usr/bin/env python3
"""Interrupting a run of the Windows program under Wine: Wine turns a SIGINT
into the console's Ctrl-C event, which the program's console control handler
receives on a thread of its own. Each moment is checked for the files it
leaves and for the exit code, of which Wine hands the Linux parent the low
byte: that of STATUS_CONTROL_C_EXIT.

No case depends on timing: a run is interrupted only once it cannot go on,
as its files or /proc show.

Usage: check_interruption_under_wine.py "WINE PROGRAM"
(run inside wine_session.py, which provides the Wine prefix)
"""

import os
import shlex
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "interrupt"))
from check_interruption import (  # noqa: E402
    EVERY_OUTPUT, WAIT_LIMIT_SECONDS, full_pipe, wait_until)

STATUS_CONTROL_C_EXIT = 0xC000013A
WINE_EXIT_STATUS = STATUS_CONTROL_C_EXIT & 0xFF
HEADER = b"{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+"
COMPLETE_SOS = HEADER + b"ddm/FFK/geg//*}"
OLD_OUTPUT = b"old output"
SYSCALL_WRITE = 1


def read(path):
    try:
        with open(path, "rb") as entry:
            return entry.read()
    except FileNotFoundError:
        return None


def writing_into(pid, pipe_end):
    """Whether a thread of the process sleeps in a write to the pipe whose
    end is `pipe_end` (Wine writes through a copy of the descriptor)."""
    pipe = f"pipe:[{os.fstat(pipe_end).st_ino}]"
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/syscall") as status:
                fields = status.read().split()
            if fields[0] == str(SYSCALL_WRITE):
                if os.readlink(f"/proc/{pid}/fd/{int(fields[1], 16)}") == pipe:
                    return True
        except (FileNotFoundError, IndexError, ValueError):
            continue
    return False


def at_the_prompt(program, folder):
    """Waiting for the answer on a pipe that is held open, with an old
    "vystup.rtf" already emptied and held."""
    with open(os.path.join(folder, "vstup.txt"), "wb") as text:
        text.write(b"SOS")
    with open(os.path.join(folder, "vystup.rtf"), "wb") as old:
        old.write(OLD_OUTPUT)
    answer_read, answer_write = os.pipe()
    process = subprocess.Popen(program, cwd=folder, stdin=answer_read,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(answer_read)
    wait_until(lambda: read(os.path.join(folder, "vystup.rtf")) != OLD_OUTPUT, process)
    return process, [answer_write], {"vstup.txt": b"SOS"}


def in_the_middle_of_the_input(program, folder):
    """Reading "vstup.txt", a FIFO fed with part of the text and held open,
    after a block of notes has reached "vystup.rtf"."""
    fifo = os.path.join(folder, "vstup.txt")
    os.mkfifo(fifo)
    process = subprocess.Popen(program, cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    feed = os.open(fifo, os.O_WRONLY)
    os.write(feed, b"SOS " * 100)
    process.stdin.write(b"DO M\n")
    process.stdin.flush()
    wait_until(lambda: len(read(os.path.join(folder, "vystup.rtf")) or b"") > len(HEADER),
               process)
    return process, [feed], {"vstup.txt": "fifo"}


def every_output_in_the_middle_of_the_input(program, folder):
    """A run with every output on, reading a FIFO fed with part of the text
    and held open, after a block of notes and of the key has been written
    into their temporaries: the handler removes the temporaries, and every
    old output keeps its bytes."""
    fifo = os.path.join(folder, "vstup.txt")
    os.mkfifo(fifo)
    for old in ("noty.rtf", "klic.txt", "noty.svg"):
        with open(os.path.join(folder, old), "wb") as entry:
            entry.write(OLD_OUTPUT)
    process = subprocess.Popen(program + EVERY_OUTPUT, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    feed = os.open(fifo, os.O_WRONLY)
    # The key goes out a block of 64 KiB at a time: 6000 words give more than
    # one.
    os.write(feed, b"SOS " * 6000)
    wait_until(lambda: len(temporary_of(folder, "noty.rtf")) > len(HEADER)
               and len(temporary_of(folder, "klic.txt")) > 0, process)
    return process, [feed], {"vstup.txt": "fifo", "noty.rtf": OLD_OUTPUT,
                             "klic.txt": OLD_OUTPUT, "noty.svg": OLD_OUTPUT}


def temporary_of(folder, name):
    """What the temporary that replaces `name` holds so far, or nothing."""
    for entry in os.listdir(folder):
        if entry.startswith(f".{name}.morsenotes-") and "-old-" not in entry:
            return read(os.path.join(folder, entry)) or b""
    return b""


def after_the_last_close(program, folder):
    """Writing the console out at the very end, into a full pipe: the
    output is already complete and must stay."""
    with open(os.path.join(folder, "vstup.txt"), "wb") as text:
        text.write(b"SOS")
    console_read, console_write = full_pipe()
    process = subprocess.Popen(program, cwd=folder, stdin=subprocess.PIPE,
                               stdout=console_write, stderr=subprocess.DEVNULL)
    os.close(console_write)
    process.stdin.write(b"DO M\n")
    process.stdin.close()
    wait_until(lambda: writing_into(process.pid, console_read), process)
    return process, [console_read], {"vstup.txt": b"SOS", "vystup.rtf": COMPLETE_SOS}


MOMENTS = [at_the_prompt, in_the_middle_of_the_input, after_the_last_close,
           every_output_in_the_middle_of_the_input]


def folder_state(folder):
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        state[name] = "fifo" if not os.path.isfile(path) else read(path)
    return state


def run_case(program, moment):
    with tempfile.TemporaryDirectory() as folder:
        process, held, expected = moment(program, folder)
        process.send_signal(signal.SIGINT)
        try:
            process.wait(timeout=WAIT_LIMIT_SECONDS)
        finally:
            for descriptor in held:
                os.close(descriptor)
            if process.poll() is None:
                process.kill()
                process.wait()
        problems = []
        if process.returncode != WINE_EXIT_STATUS:
            problems.append(f"exit status {process.returncode}, expected {WINE_EXIT_STATUS} "
                            f"(STATUS_CONTROL_C_EXIT as Wine hands it on)")
        found = folder_state(folder)
        if found != expected:
            problems.append(f"folder holds {found}, expected {expected}")
        return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = shlex.split(sys.argv[1])
    failed = 0
    for moment in MOMENTS:
        problems = run_case(program, moment)
        print(f"{'FAIL' if problems else 'ok'} {moment.__name__}, Ctrl-C")
        for problem in problems:
            print(f"  {problem}")
        failed += bool(problems)
    print(f"{len(MOMENTS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
