#!/usr/bin/env python3
"""Interrupting a run: Ctrl-C, SIGTERM and SIGHUP at the moments where a run
waits, each checked for the files it leaves and the way the run ends; every
other signal that would end the process or dump its core and can be caught,
the crash signals and the real-time ones among them, at the prompt and in
the middle of a run with every output; and a SIGHUP or a real-time signal
that the run was started to ignore, which must not end it.

No case depends on timing: the run is interrupted only once /proc shows it
blocked in the system call that the case is about.

Usage: check_interruption.py PROGRAM
"""

import fcntl
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
UNCATCHABLE = {signal.SIGKILL, signal.SIGSTOP}
IGNORING_OR_STOPPING = {signal.SIGCHLD, signal.SIGCONT, signal.SIGURG, signal.SIGWINCH,
                        signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU}
# The run ignores these so that the write fails and is reported instead.
FAILING_THE_WRITE = {signal.SIGPIPE, signal.SIGXFSZ}
# What a fault in the run itself would raise; here they come from kill.
CRASH_SIGNALS = {signal.SIGILL, signal.SIGTRAP, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE,
                 signal.SIGSEGV, signal.SIGSYS}
COMPLETE_SOS = b"{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+ddm/FFK/geg//*}"
WAIT_LIMIT_SECONDS = 30


def signals_ending_the_run():
    """Every signal from 1 to SIGRTMAX whose default action ends the process
    or dumps its core and that the run can catch.

    Below SIGRTMIN the standard signals are the numbers that the signal
    module names; the unnamed ones are kept by the C library for itself and
    cannot be caught."""
    named = {int(number) for number in signal.Signals}
    return [number for number in range(1, signal.SIGRTMAX + 1)
            if (number in named or number >= signal.SIGRTMIN)
            and number not in UNCATCHABLE | IGNORING_OR_STOPPING | FAILING_THE_WRITE]


def signal_name(number):
    """The signal's name; a real-time signal past SIGRTMIN has none of its
    own in the signal module."""
    if signal.SIGRTMIN < number < signal.SIGRTMAX:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"
    name = signal.Signals(number).name
    return name + " (crash signal)" if number in CRASH_SIGNALS else name


def blocked_on(pid, descriptor):
    """Whether the process sleeps in a system call whose first argument is
    `descriptor` (a read or a write on it)."""
    try:
        with open(f"/proc/{pid}/syscall") as status:
            fields = status.read().split()
    except FileNotFoundError:
        return False
    return len(fields) > 1 and fields[0] != "running" and int(fields[1], 16) == descriptor


def blocked_opening_fifo(pid):
    """Whether the process waits in the kernel for the other end of a FIFO
    that it opens."""
    try:
        with open(f"/proc/{pid}/wchan") as wchan:
            return wchan.read() in ("wait_for_partner", "fifo_open")
    except FileNotFoundError:
        return False


def wait_until(condition, process):
    deadline = time.monotonic() + WAIT_LIMIT_SECONDS
    while not condition():
        if process.poll() is not None:
            raise AssertionError(f"the run ended early with status {process.returncode}")
        if time.monotonic() > deadline:
            raise AssertionError("the run never reached the moment to interrupt")
        time.sleep(0.01)


def descriptor_of(pid, name):
    """The descriptor by which the process holds `name`, if any; one that
    it closes while it is looked at, or a process that has just ended,
    holds nothing."""
    try:
        entries = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return None
    for entry in entries:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{entry}")
        except FileNotFoundError:
            continue
        if target.endswith("/" + name):
            return int(entry)
    return None


def at_the_prompt(program, folder, ignored=None):
    """Waiting for the answer, with "vystup.rtf" already emptied and held."""
    with open(os.path.join(folder, "vstup.txt"), "wb") as text:
        text.write(b"SOS")
    answer_read, answer_write = os.pipe()
    process = subprocess.Popen(program, cwd=folder, stdin=answer_read,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               preexec_fn=None if ignored is None
                               else lambda: signal.signal(ignored, signal.SIG_IGN))
    os.close(answer_read)
    wait_until(lambda: blocked_on(process.pid, 0), process)
    return process, [answer_write], {"vstup.txt": b"SOS"}


def in_the_middle_of_the_input(program, folder):
    """Reading "vstup.txt", a FIFO fed with part of the text, after more
    than a block of notes has reached "vystup.rtf"."""
    fifo = os.path.join(folder, "vstup.txt")
    os.mkfifo(fifo)
    process = subprocess.Popen(program, cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    feed = os.open(fifo, os.O_WRONLY)
    os.write(feed, b"SOS " * 100)
    process.stdin.write(b"DO M\n")
    process.stdin.flush()
    wait_until(lambda: (descriptor_of(process.pid, "vstup.txt") is not None
                        and blocked_on(process.pid, descriptor_of(process.pid, "vstup.txt"))),
               process)
    return process, [feed], {"vstup.txt": "fifo"}


def opening_the_input(program, folder):
    """Still opening "vstup.txt", a FIFO that nobody writes yet: an old
    "vystup.rtf" has not been touched and must stay as it is."""
    os.mkfifo(os.path.join(folder, "vstup.txt"))
    with open(os.path.join(folder, "vystup.rtf"), "wb") as old:
        old.write(b"old output")
    process = subprocess.Popen(program, cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wait_until(lambda: blocked_opening_fifo(process.pid), process)
    return process, [], {"vstup.txt": "fifo", "vystup.rtf": b"old output"}


EVERY_OUTPUT = ["--to-notes", "-o", "noty.rtf", "--midi=noty.mid", "--musicxml=noty.xml",
                "--svg=noty.svg", "--pdf=noty.pdf", "--morse=klic.txt"]


def every_output_in_the_middle_of_the_input(program, folder):
    """A run with every output on, reading a FIFO fed with part of the text
    after more than a block of notes and of the key has been written: the
    old outputs keep their bytes, the new ones are not there, and no
    temporary is left."""
    fifo = os.path.join(folder, "vstup.txt")
    os.mkfifo(fifo)
    for old in ("noty.rtf", "klic.txt", "noty.svg"):
        with open(os.path.join(folder, old), "wb") as entry:
            entry.write(b"old output")
    process = subprocess.Popen(program + EVERY_OUTPUT, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    feed = os.open(fifo, os.O_WRONLY)
    os.write(feed, b"SOS " * 100)
    wait_until(lambda: (descriptor_of(process.pid, "vstup.txt") is not None
                        and blocked_on(process.pid, descriptor_of(process.pid, "vstup.txt"))),
               process)
    return process, [feed], {"vstup.txt": "fifo", "noty.rtf": b"old output",
                             "klic.txt": b"old output", "noty.svg": b"old output"}


def every_output_before_the_input_is_open(program, folder):
    """A run with every output on, still opening its input, a FIFO that
    nobody writes yet: no output has been touched or created."""
    os.mkfifo(os.path.join(folder, "vstup.txt"))
    for old in ("noty.rtf", "klic.txt"):
        with open(os.path.join(folder, old), "wb") as entry:
            entry.write(b"old output")
    process = subprocess.Popen(program + EVERY_OUTPUT, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wait_until(lambda: blocked_opening_fifo(process.pid), process)
    return process, [], {"vstup.txt": "fifo", "noty.rtf": b"old output",
                         "klic.txt": b"old output"}


def full_pipe():
    """A pipe with no room left, so that the next write into it blocks
    until the other end is read."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


def after_the_last_close(program, folder):
    """Writing the console out at the very end, into a full pipe: the
    output is already complete and must stay."""
    with open(os.path.join(folder, "vstup.txt"), "wb") as text:
        text.write(b"SOS")
    console_read, console_write = full_pipe()
    process = subprocess.Popen(program, cwd=folder, stdin=subprocess.PIPE,
                               stdout=console_write, stderr=subprocess.PIPE)
    os.close(console_write)
    process.stdin.write(b"DO M\n")
    process.stdin.close()
    wait_until(lambda: blocked_on(process.pid, 1), process)
    return process, [console_read], {"vstup.txt": b"SOS", "vystup.rtf": COMPLETE_SOS}


MOMENTS = [at_the_prompt, in_the_middle_of_the_input, opening_the_input, after_the_last_close,
           every_output_in_the_middle_of_the_input, every_output_before_the_input_is_open]


def folder_state(folder):
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.islink(path) or not os.path.isfile(path):
            state[name] = "fifo" if not os.path.islink(path) and os.path.exists(path) else "other"
        else:
            with open(path, "rb") as entry:
                state[name] = entry.read()
    return state


def run_case(program, moment, signal_number):
    with tempfile.TemporaryDirectory() as folder:
        process, held, expected = moment(program, folder)
        process.send_signal(signal_number)
        try:
            process.wait(timeout=WAIT_LIMIT_SECONDS)
        finally:
            for descriptor in held:
                os.close(descriptor)
            if process.poll() is None:
                process.kill()
        stderr = process.stderr.read()
        process.stderr.close()
        if process.stdin:
            process.stdin.close()
        problems = []
        if process.returncode != -signal_number:
            problems.append(f"ended with status {process.returncode}, not by signal {signal_number}")
        if stderr:
            problems.append(f"standard error: {stderr!r}")
        found = folder_state(folder)
        if found != expected:
            problems.append(f"the folder holds {found!r}, expected {expected!r}")
        return problems


def ignored_from_the_start(program, signal_number):
    """A signal that the run was started to ignore stays ignored.

    Started with the signal ignored, as nohup does for SIGHUP, and sent it
    at the prompt, the run goes on, converts and ends normally."""
    with tempfile.TemporaryDirectory() as folder:
        process, held, _ = at_the_prompt(program, folder, ignored=signal_number)
        process.send_signal(signal_number)
        try:
            os.write(held[0], b"DO M\n")
        except BrokenPipeError:
            pass
        os.close(held[0])
        try:
            process.wait(timeout=WAIT_LIMIT_SECONDS)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        stderr = process.stderr.read()
        process.stderr.close()
        problems = []
        if process.returncode != 0:
            problems.append(f"ended with status {process.returncode}, not 0")
        if stderr:
            problems.append(f"standard error: {stderr!r}")
        found = folder_state(folder)
        expected = {"vstup.txt": b"SOS", "vystup.rtf": COMPLETE_SOS}
        if found != expected:
            problems.append(f"the folder holds {found!r}, expected {expected!r}")
        return problems


def main():
    program = sys.argv[1:]
    # Every signal that dumps core would leave a core file in the case's folder.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    walked = signals_ending_the_run()
    print(f"{len(walked)} signals walked: {' '.join(map(signal_name, walked))}")
    cases = [(f"{moment.__name__} {signal_name(signal_number)}", moment.__doc__,
              lambda moment=moment, signal_number=signal_number:
              run_case(program, moment, signal_number))
             for moment in MOMENTS for signal_number in SIGNALS]
    cases += [(f"{moment.__name__} {signal_name(signal_number)}", moment.__doc__,
               lambda moment=moment, signal_number=signal_number:
               run_case(program, moment, signal_number))
              for moment in (at_the_prompt, every_output_in_the_middle_of_the_input)
              for signal_number in walked if signal_number not in SIGNALS]
    cases += [(f"{ignored_from_the_start.__name__} {signal_name(signal_number)}",
               ignored_from_the_start.__doc__,
               lambda signal_number=signal_number: ignored_from_the_start(program, signal_number))
              for signal_number in (signal.SIGHUP, signal.SIGRTMIN)]
    passed = failed = 0
    for name, why, run in cases:
        problems = run()
        if problems:
            failed += 1
            print(f"FAIL {name}: {why.split(chr(10))[0]}")
            for problem in problems:
                print("  " + problem)
        else:
            passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
