#!/usr/bin/env python3
"""Kills a run with a direction and every output on with SIGKILL at each
system call from the first fsync of a temporary to the exit, half of the
targets there before the run, once with renameat2(RENAME_EXCHANGE) working
and once with every such call failing with EINVAL, so that the old files
are kept by link() and the temporaries are put in place by rename().
After each kill every target must be exactly as before (absent, if it was
absent) or complete, whatever the others are; only the targets, the input
and files named .TARGET.morsenotes-* may be in the folder; the input must
be unchanged.

    check_sigkill_walk.py --program PROGRAM

Exit status 77: strace is missing or this machine forbids ptrace."""

import argparse
import collections
import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folder_state import folder_state, why_runs_cannot_be_traced  # noqa: E402  (the checks' own helper)

SKIPPED = 77
RUN_LIMIT_SECONDS = 60
# strace sees the held run die only when the hold is over.
HOLD_SECONDS = 5
TEXT = b"Meet at the old oak.\nBring a torch, 2 ropes & 1 map!\n"
OLD = b"old bytes of a file that was there before"
INPUT = "vstup.txt"
OUTPUTS = {"-o": "noty.rtf", "--midi": "noty.mid", "--musicxml": "noty.musicxml",
           "--svg": "noty.svg", "--pdf": "noty.pdf", "--morse": "klic.txt"}
TARGETS = list(OUTPUTS.values())
ARGUMENTS = ["--to-notes", "-i", INPUT, "-o", OUTPUTS["-o"]] + [
    f"{option}={name}" for option, name in OUTPUTS.items() if option != "-o"]
LEFTOVER = re.compile(r"\.(" + "|".join(re.escape(name) for name in TARGETS)
                      + r")\.morsenotes-.+")
CALL = re.compile(r"^(\d+)\s+([a-z_0-9]+)\((.*)$")


class Variant:
    def __init__(self, name, old_targets, exchange_fails):
        self.name = name
        self.old_targets = old_targets
        self.exchange_fails = exchange_fails


VARIANTS = [
    Variant("renameat2 exchanges", ("noty.rtf", "noty.svg", "klic.txt"), False),
    # strace keeps one when= per call name, so the exchanges must form one
    # first..last+step: old and new targets alternate in the order of commit.
    Variant("link and rename", ("noty.rtf", "noty.musicxml", "noty.pdf"), True),
]


class Call:
    def __init__(self, pid, name, text, occurrence):
        self.pid = pid
        self.name = name
        self.text = text
        self.occurrence = occurrence


def calls_of(log):
    """The calls of a strace log in order, each with its occurrence number
    as strace's when= counts it: per name, from the tracee's execve on."""
    seen = collections.Counter()
    calls = []
    for line in log.splitlines():
        match = CALL.match(line)
        if match:
            seen[match.group(2)] += 1
            calls.append(Call(int(match.group(1)), match.group(2), match.group(3),
                              seen[match.group(2)]))
    return calls


def prepare(folder, variant):
    with open(os.path.join(folder, INPUT), "wb") as text:
        text.write(TEXT)
    for name in variant.old_targets:
        with open(os.path.join(folder, name), "wb") as old:
            old.write(OLD)


def traced_run(program, folder, injections, hold=False):
    """The status and the log of a run under strace. With `hold` the run is
    held at the exit of a call (delay_exit) and killed there from here: the
    only way to kill right after a call when the next one is a renameat2
    that strace cannot also be told to kill."""
    log_name = folder + ".calls"
    command = ["strace", "-f", "-qq", "-o", log_name] + injections + ["--"] + program + ARGUMENTS
    run = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if hold:
            deadline = time.monotonic() + HOLD_SECONDS
            while run.poll() is None and time.monotonic() < deadline:
                held = [call for call in calls_of(read_log(log_name))
                        if call.text.endswith("(DELAYED)")]
                if held:
                    os.kill(held[0].pid, signal.SIGKILL)
                    break
                time.sleep(0.005)
        status = run.wait(timeout=RUN_LIMIT_SECONDS)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
    log = read_log(log_name)
    if os.path.exists(log_name):
        os.remove(log_name)
    return status, log


def read_log(name):
    try:
        with open(name, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


def exchanges_of(calls):
    return [call.occurrence for call in calls
            if call.name == "renameat2" and "RENAME_EXCHANGE" in call.text]


def when_of(occurrences):
    """The when= expression that hits exactly these occurrence numbers, or None."""
    if len(occurrences) == 1:
        return str(occurrences[0])
    step = occurrences[1] - occurrences[0]
    if step <= 0 or any(later - earlier != step
                        for earlier, later in zip(occurrences, occurrences[1:])):
        return None
    return f"{occurrences[0]}..{occurrences[-1]}+{step}"


def clean_run(program, variant, injections):
    with tempfile.TemporaryDirectory(prefix="morsenotes-sigkill-") as folder:
        prepare(folder, variant)
        status, log = traced_run(program, folder, injections)
        return status, log, folder_state(folder)


def exchange_failures(program, variant):
    """The injection that fails every renameat2(RENAME_EXCHANGE) of a run,
    and nothing else, with EINVAL. The calls that come after a failed
    exchange are not known before it has failed: repeat until the set of
    occurrences stays the same."""
    injections = []
    for _ in range(len(TARGETS) + 1):
        _, log, _ = clean_run(program, variant, injections)
        calls = calls_of(log)
        exchanges = exchanges_of(calls)
        if not exchanges:
            sys.exit(f"check_sigkill_walk: {variant.name}: the run makes no exchange to fail")
        when = when_of(exchanges)
        if when is None:
            sys.exit(f"check_sigkill_walk: {variant.name}: renameat2 exchanges at "
                     f"{exchanges} fit no single when=")
        wanted = ["-e", f"inject=renameat2:error=EINVAL:when={when}"]
        failed = all(call.text.endswith("(INJECTED)") for call in calls
                     if call.name == "renameat2" and "RENAME_EXCHANGE" in call.text)
        if wanted == injections and failed:
            return injections, exchanges
        injections = wanted
    sys.exit(f"check_sigkill_walk: {variant.name}: the exchanges do not settle")


def complete_outputs(program):
    with tempfile.TemporaryDirectory(prefix="morsenotes-sigkill-") as folder:
        with open(os.path.join(folder, INPUT), "wb") as text:
            text.write(TEXT)
        done = subprocess.run(program + ARGUMENTS, cwd=folder, capture_output=True,
                              timeout=RUN_LIMIT_SECONDS, check=False)
        if done.returncode != 0:
            sys.exit(f"check_sigkill_walk: a clean run ended with {done.returncode}: "
                     f"{done.stderr!r}")
        return {name: value for name, value in folder_state(folder).items() if name in TARGETS}


def problems_in(after, before, complete):
    problems = []
    if after.get(INPUT) != TEXT:
        problems.append("the input changed")
    for name in sorted(after):
        if name not in TARGETS and name != INPUT and not LEFTOVER.fullmatch(name):
            problems.append(f"{name} is in the folder")
    for name in TARGETS:
        if after.get(name) == complete[name] or after.get(name) == before.get(name):
            continue
        if name not in after:
            problems.append(f"{name} is missing")
        else:
            problems.append(f"{name} is neither as before nor complete "
                            f"({len(after[name])} bytes)")
    return problems


def walked_stretch(calls):
    """From the first fsync of a temporary to the end."""
    temporaries = set()
    for index, call in enumerate(calls):
        if call.name == "openat" and ".morsenotes-" in call.text:
            result = re.search(r"= (\d+)$", call.text)
            if result:
                temporaries.add(result.group(1))
        if call.name == "fsync" and re.match(r"(\d+)\)", call.text).group(1) in temporaries:
            return index
    sys.exit("check_sigkill_walk: no temporary is fsynced")


def kill_plan(calls, index, exchanges):
    """How to kill the run right before calls[index]: the strace options,
    whether the run is held and killed from here, and the calls that the
    log must show, the last one being where the run was stopped."""
    call = calls[index]
    # The kill takes renameat2's one injection: it can only come before the
    # first exchange that has to fail.
    if call.name != "renameat2" or not any(number < call.occurrence for number in exchanges):
        return (["-e", f"inject={call.name}:signal=KILL:when={call.occurrence}"], False,
                calls[:index + 1])
    before = calls[index - 1]
    if before.name == "renameat2":
        return None
    return (["-e", f"inject={before.name}:delay_exit={HOLD_SECONDS}s:when={before.occurrence}"],
            True, calls[:index])


def landed(log, expected, hold):
    calls = calls_of(log)
    if [call.name for call in calls] != [call.name for call in expected]:
        return False
    last = calls[-1].text
    return last.endswith("(DELAYED)") if hold else last.endswith("= ?")


def one_kill(program, variant, base, plan, complete):
    injections, hold, expected = plan
    with tempfile.TemporaryDirectory(prefix="morsenotes-sigkill-") as folder:
        prepare(folder, variant)
        before = folder_state(folder)
        status, log = traced_run(program, folder, base + injections, hold)
        killed = status == -signal.SIGKILL
        problems = problems_in(folder_state(folder), before, complete)
        if not killed and status != 0:
            problems.append(f"status {status} without a kill")
        return killed and landed(log, expected, hold), killed, problems


def walk(program, variant, complete, pool):
    base, exchanges = exchange_failures(program, variant) if variant.exchange_fails else ([], [])
    status, log, after = clean_run(program, variant, base)
    calls = calls_of(log)
    if status != 0 or any(after.get(name) != complete[name] for name in TARGETS):
        sys.exit(f"check_sigkill_walk: {variant.name}: the run without a kill ended with "
                 f"{status}, or not with every output complete")
    failures = []
    if variant.exchange_fails and not {"link", "rename"} <= {call.name for call in calls}:
        failures.append(f"{variant.name}: the failed exchanges did not lead to link and rename")
    first = walked_stretch(calls)
    cases = {}
    for index in range(first, len(calls)):
        plan = kill_plan(calls, index, exchanges)
        point = f"{calls[index].name} #{calls[index].occurrence}"
        if plan is None:
            failures.append(f"{variant.name}, before {point}: no way to kill the run there")
            continue
        cases[point] = pool.submit(one_kill, program, variant, base, plan, complete)
    kills = missed = 0
    for point, case in cases.items():
        as_planned, killed, problems = case.result()
        kills += killed
        missed += not as_planned
        failures += [f"{variant.name}, SIGKILL before {point}: {problem}" for problem in problems]
    print(f"{variant.name}: {len(calls) - first} system calls walked, {kills} kills injected "
          f"({missed} not where planned), {len(failures)} problems")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    why_not = why_runs_cannot_be_traced()
    if why_not:
        print(f"check_sigkill_walk: {why_not}")
        return SKIPPED
    program = [os.path.abspath(args.program)]
    complete = complete_outputs(program)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for variant in VARIANTS:
            failures += walk(program, variant, complete, pool)
    for failure in failures[:40]:
        print("  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
