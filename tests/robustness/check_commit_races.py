#!/usr/bin/env python3
"""Runs on the same outputs that meet one another in the middle of a commit.

A run X is held under strace after each call of its commit in turn (and
after the fsync of its last temporary, just before the commit), and a run Y
of another text starts on the same outputs while X is held; or, while X is
held, another program takes the name of one of X's new targets, and X must
fail on that name and put back what it named. Then rounds of many runs,
each of its own text, start on the same outputs at the same moment. Each
case runs with no target there before, with every target there before, and
with some of them there. Afterwards the folder must hold exactly the set of
the run that committed last of those that ended with status 0, or the old
set where none did; no temporary may be left; a run must end with status 0
and say nothing, or with status 1 and the one line
"morsenotes: NAME: is in use by another program". While X is held, every
file at a target's name is X's: Y must not lock one, and a Y that opens
one must be refused and name nothing.

    check_commit_races.py --program PROGRAM [--rounds N]

Exit status 77: strace is missing or this machine forbids ptrace, and the
rounds without strace found nothing wrong."""

import argparse
import collections
import concurrent.futures
import itertools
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
HOLD_MICROSECONDS = 1500000
RUNS_AT_ONCE = 32
DEFAULT_ROUNDS = 30
X_TEXT = b"Meet at the old oak.\nBring a torch, 2 ropes & 1 map!\n"
Y_TEXT = b"Wait by the mill until 9 and keep quiet.\n"
INTRUDER_BYTES = b"a file that another program put here"
IN_USE = rb"morsenotes: ([^\n]+): is in use by another program\n"

# The calls of a commit that the walk holds the run after.
HELD_CALLS = ("flock", "fsync", "fdatasync", "rename", "renameat", "renameat2", "link", "linkat",
              "unlink", "unlinkat")
NAMING_CALLS = ("rename", "renameat", "renameat2", "link", "linkat")
TRACE_LINE = re.compile(r"^\d+\s+(\d+\.\d+)\s+([a-z_0-9]+)\((.*)\)\s+=\s+(-?\d+|\?)(.*)$")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


class Outputs:
    def __init__(self, name, options):
        self.name = name
        self.arguments = ["--to-notes"] + [f"{option}={target}" for option, target in options]
        self.targets = [target for _, target in options]


OUTPUT_SETS = [
    Outputs("two outputs", [("--output", "o.rtf"), ("--morse", "o.key")]),
    Outputs("every output", [("--output", "o.rtf"), ("--midi", "o.mid"),
                             ("--musicxml", "o.musicxml"), ("--svg", "o.svg"),
                             ("--pdf", "o.pdf"), ("--morse", "o.key")]),
]
# Which targets are there before a run, by the index of its output.
OLD_STATES = {
    "no old targets": lambda targets: [],
    "every target old": lambda targets: list(targets),
    "some targets old": lambda targets: targets[1::2],
}


def old_bytes(target):
    return b"old bytes of " + target.encode()


def arguments_of(outputs, text_name):
    return outputs.arguments[:1] + [f"-i{text_name}"] + outputs.arguments[1:]


def prepare(folder, texts, old_targets):
    for name, text in texts.items():
        with open(os.path.join(folder, name), "wb") as entry:
            entry.write(text)
    for target in old_targets:
        with open(os.path.join(folder, target), "wb") as entry:
            entry.write(old_bytes(target))


def targets_in(state, outputs):
    return {name: value for name, value in state.items() if name in outputs.targets}


def complete_set(program, outputs, text):
    with tempfile.TemporaryDirectory(prefix="morsenotes-races-") as folder:
        prepare(folder, {"in.txt": text}, [])
        subprocess.run(program + arguments_of(outputs, "in.txt"), cwd=folder, capture_output=True,
                       timeout=RUN_LIMIT_SECONDS, check=True)
        return targets_in(folder_state(folder), outputs)


class Call:
    def __init__(self, match):
        self.time = float(match.group(1))
        self.name = match.group(2)
        self.arguments = match.group(3)
        self.result = match.group(4)
        self.rest = match.group(5)
        self.paths = QUOTED.findall(self.arguments)


def calls_in(log):
    """The calls of a strace -ttt log, in order; strace puts one process's
    call on one line."""
    with open(log, encoding="utf-8", errors="replace") as lines:
        return [Call(match) for match in (TRACE_LINE.match(line) for line in lines) if match]


def strace(log, injection=()):
    return ["strace", "-f", "-qq", "-ttt", "-o", log] + list(injection) + ["--"]


def commit_steps(program, outputs, old_targets):
    """The held steps of a clean run: the fsync of its last temporary and
    every call of HELD_CALLS after it, each by its name and its number among
    the run's calls of that name; and the order in which the run names its
    targets."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-races-") as base:
        folder = os.path.join(base, "outputs")
        os.mkdir(folder)
        prepare(folder, {"x.txt": X_TEXT}, old_targets)
        log = os.path.join(base, "x.calls")
        subprocess.run(strace(log) + program + arguments_of(outputs, "x.txt"), cwd=folder,
                       capture_output=True, timeout=RUN_LIMIT_SECONDS, check=True)
        calls = calls_in(log)
    names_a_target = [call.name in NAMING_CALLS and call.result == "0"
                      and os.path.basename(call.paths[-1]) in outputs.targets for call in calls]
    first_naming = names_a_target.index(True)
    start = max(index for index in range(first_naming) if calls[index].name == "fsync")
    seen = collections.Counter(call.name for call in calls[:start])
    steps = []
    for call in calls[start:]:
        seen[call.name] += 1
        if call.name in HELD_CALLS:
            steps.append((call.name, seen[call.name]))
    order = [os.path.basename(call.paths[-1])
             for call, naming in zip(calls, names_a_target) if naming]
    return steps, order


def start_held(program, outputs, folder, log, step):
    name, number = step
    injection = ["-e", f"inject={name}:delay_exit={HOLD_MICROSECONDS}:when={number}"]
    return subprocess.Popen(strace(log, injection) + program + arguments_of(outputs, "x.txt"),
                            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def wait_for_hold(run, log, step):
    """The calls up to the held one once the run is held there, or None when
    it ended without reaching it."""
    deadline = time.monotonic() + RUN_LIMIT_SECONDS
    while time.monotonic() < deadline:
        ended = run.poll() is not None
        if os.path.exists(log):
            calls = calls_in(log)
            if calls and calls[-1].name == step[0] and "(DELAYED)" in calls[-1].rest:
                return calls
        if ended:
            return None
        time.sleep(0.002)
    return None


def hold_window(calls_of_x, held):
    """From the entry of the held call, the `held`th, to the first call after it."""
    return calls_of_x[held].time, calls_of_x[min(held + 1, len(calls_of_x) - 1)].time


def commit_time(calls, outputs):
    """When a run put its last target in place, and which targets it put."""
    placed = [call for call in calls if call.name in NAMING_CALLS and call.result == "0"
              and os.path.basename(call.paths[-1]) in outputs.targets]
    return (max((call.time for call in placed), default=None),
            {os.path.basename(call.paths[-1]) for call in placed})


def holds_tried(calls, outputs):
    """Each target that a run opened, and each exclusive lock that it tried
    on one: the time, the target, and whether the call got it."""
    opened = {}
    tries = []
    for call in calls:
        if call.name == "openat" and call.paths and "O_EXCL" not in call.arguments \
                and os.path.basename(call.paths[-1]) in outputs.targets:
            if call.result != "-1":
                opened[call.result] = os.path.basename(call.paths[-1])
                tries.append((call.time, opened[call.result], "open", True))
        elif call.name == "close":
            opened.pop(call.arguments.strip(), None)
        elif call.name == "flock" and "LOCK_EX" in call.arguments:
            descriptor = call.arguments.split(",")[0].strip()
            if descriptor in opened:
                tries.append((call.time, opened[descriptor], "lock", call.result == "0"))
    return tries


def end_problems(who, status, stderr, outputs):
    if status == 0:
        return [f"{who} ended with status 0, yet said {stderr!r}"] if stderr else []
    if status != 1:
        return [f"{who} ended with status {status}"]
    said = re.fullmatch(IN_USE, stderr)
    if not said or said.group(1).decode(errors="replace") not in outputs.targets:
        return [f"{who} failed and said {stderr!r}"]
    return []


def leftovers(after, texts, outputs):
    return [f"{name} is left" for name in sorted(after)
            if name not in texts and name not in outputs.targets]


def held_race(program, outputs, old_targets, step, is_after_last_naming, expected):
    """X held after `step`, Y started on the same outputs meanwhile."""
    problems = []
    texts = {"x.txt": X_TEXT, "y.txt": Y_TEXT}
    with tempfile.TemporaryDirectory(prefix="morsenotes-races-") as base:
        folder = os.path.join(base, "outputs")
        os.mkdir(folder)
        prepare(folder, texts, old_targets)
        before = targets_in(folder_state(folder), outputs)
        log_x, log_y = os.path.join(base, "x.calls"), os.path.join(base, "y.calls")
        x = start_held(program, outputs, folder, log_x, step)
        held_calls = wait_for_hold(x, log_x, step)
        if held_calls is None:
            x.communicate(timeout=RUN_LIMIT_SECONDS)
            return False, []
        during = targets_in(folder_state(folder), outputs)
        for target in outputs.targets:
            if during.get(target) not in (before.get(target), expected["X"][target]):
                problems.append(f"while X is held, {target} is neither as before nor X's")
        if is_after_last_naming and during != expected["X"]:
            problems.append("X has named every target, yet its set is not in place")
        y = subprocess.Popen(strace(log_y) + program + arguments_of(outputs, "y.txt"), cwd=folder,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, stderr_y = y.communicate(timeout=RUN_LIMIT_SECONDS)
        _, stderr_x = x.communicate(timeout=RUN_LIMIT_SECONDS)
        after = folder_state(folder)
        calls_x, calls_y = calls_in(log_x), calls_in(log_y)
    problems += leftovers(after, texts, outputs)
    if any(after.get(name) != text for name, text in texts.items()):
        problems.append("an input changed")
    runs = {"X": (x.returncode, stderr_x, calls_x), "Y": (y.returncode, stderr_y, calls_y)}
    for who, (status, stderr, _) in runs.items():
        problems += end_problems(who, status, stderr, outputs)
    held_from, held_to = hold_window(calls_x, len(held_calls) - 1)
    # Every file at a target's name during the hold is X's, and held by X.
    went_on = y.returncode != 1 or commit_time(calls_y, outputs)[1]
    for moment, target, what, got in holds_tried(calls_y, outputs):
        during = held_from <= moment <= held_to
        if what == "lock" and got and during:
            problems.append(f"Y locked {target} while X held it")
        if went_on and ((what == "open" and during) or not got):
            problems.append(f"Y met {target} held by X, yet was not refused")
            break
    problems += final_set_problems(runs, outputs, after, before, expected)
    return True, problems


def final_set_problems(runs, outputs, after, before, expected):
    """The last of the runs that ended well must have its set in place."""
    problems = []
    last = None
    for who, (status, _, calls) in runs.items():
        if status != 0:
            continue
        moment, placed = commit_time(calls, outputs)
        if placed != set(outputs.targets):
            problems.append(f"{who} ended with status 0, yet put only {sorted(placed)} in place")
        elif last is None or moment > last[0]:
            last = (moment, who)
    final = targets_in(after, outputs)
    if last is None and final != before:
        problems.append("no run ended well, yet the targets changed")
    if last is not None and final != expected[last[1]]:
        holder = next((who for who, value in expected.items() if value == final), "no run")
        problems.append(f"{last[1]} committed last, yet the targets are {holder}'s set")
    return problems


def name_taken(program, outputs, old_targets, step, taken):
    """X held after `step` while another program creates `taken`, a target
    that X is yet to name: X must fail and put back what it named."""
    problems = []
    texts = {"x.txt": X_TEXT}
    with tempfile.TemporaryDirectory(prefix="morsenotes-races-") as base:
        folder = os.path.join(base, "outputs")
        os.mkdir(folder)
        prepare(folder, texts, old_targets)
        before = targets_in(folder_state(folder), outputs)
        log_x = os.path.join(base, "x.calls")
        x = start_held(program, outputs, folder, log_x, step)
        if wait_for_hold(x, log_x, step) is None:
            x.communicate(timeout=RUN_LIMIT_SECONDS)
            return False, []
        descriptor = os.open(os.path.join(folder, taken), os.O_WRONLY | os.O_CREAT | os.O_EXCL)
        os.write(descriptor, INTRUDER_BYTES)
        os.close(descriptor)
        _, stderr = x.communicate(timeout=RUN_LIMIT_SECONDS)
        after = folder_state(folder)
    problems += leftovers(after, texts, outputs)
    said = re.fullmatch(IN_USE, stderr)
    if x.returncode != 1 or not said or said.group(1) != taken.encode():
        problems.append(f"X ended with status {x.returncode} and said {stderr!r}")
    wanted = dict(before, **{taken: INTRUDER_BYTES})
    wrong = [target for target in outputs.targets if after.get(target) != wanted.get(target)]
    if wrong:
        problems.append(f"{wrong} are not as before")
    return True, problems


def held_cases(program):
    """Every held case, as (label, function, arguments)."""
    cases = []
    for outputs in OUTPUT_SETS:
        expected = {"X": complete_set(program, outputs, X_TEXT),
                    "Y": complete_set(program, outputs, Y_TEXT)}
        for state, old_of in OLD_STATES.items():
            old_targets = old_of(outputs.targets)
            steps, order = commit_steps(program, outputs, old_targets)
            last_naming = max((index for index, (name, _) in enumerate(steps)
                               if name in NAMING_CALLS), default=len(steps))
            new = [target for target in order if target not in old_targets]
            for index, step in enumerate(steps):
                label = f"{outputs.name}, {state}, held after {step[0]} #{step[1]}"
                cases.append((f"{label}, Y started", held_race,
                              (program, outputs, old_targets, step, index >= last_naming,
                               expected)))
                named = sum(1 for name, _ in steps[:index + 1] if name in NAMING_CALLS)
                if new and order.index(new[-1]) >= named:
                    cases.append((f"{label}, {new[-1]} taken", name_taken,
                                  (program, outputs, old_targets, step, new[-1])))
    return cases


def walk_held_cases(program):
    """The cases run side by side, each in its own folder: a hold waits for
    time to pass, not for the processor."""
    failures = []
    done = 0
    cases = held_cases(program)
    workers = max(1, min(8, (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [(label, pool.submit(function, *arguments))
                   for label, function, arguments in cases]
        for label, future in futures:
            held, problems = future.result()
            done += held
            if not held:
                problems = ["the run ended before that call, which a clean run makes"]
            failures += [f"{label}: {problem}" for problem in problems]
    return done, failures


def texts_of_a_round():
    return {f"in{number:02}.txt": f"Run {number} meets at the oak at {number + 3}.\n".encode() * 8
            for number in range(RUNS_AT_ONCE)}


def round_at_once(program, outputs, old_targets, texts, expected):
    """All runs held at a shell's read of a pipe and let go together by its
    closing."""
    with tempfile.TemporaryDirectory(prefix="morsenotes-races-") as folder:
        prepare(folder, texts, old_targets)
        before = targets_in(folder_state(folder), outputs)
        gate_out, gate_in = os.pipe()
        runs = [subprocess.Popen(["sh", "-c", 'cat >/dev/null; exec "$@"', "sh"] + program
                                 + arguments_of(outputs, name), cwd=folder, stdin=gate_out,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                for name in texts]
        os.close(gate_out)
        os.close(gate_in)
        ends = [(run.communicate(timeout=RUN_LIMIT_SECONDS)[1], run.returncode) for run in runs]
        after = folder_state(folder)
    problems = leftovers(after, texts, outputs)
    if any(after.get(name) != text for name, text in texts.items()):
        problems.append("an input changed")
    for name, (stderr, status) in zip(texts, ends):
        problems += end_problems(f"the run of {name}", status, stderr, outputs)
    well = [name for name, (_, status) in zip(texts, ends) if status == 0]
    final = targets_in(after, outputs)
    if not well:
        # The first run to lock the folder for its commit meets no taken name.
        problems.append(f"not one of the {len(texts)} runs ended well")
        if final != before:
            problems.append("no run ended well, yet the targets changed")
    elif final not in [expected[name] for name in well]:
        of = [name for name in texts if expected[name] == final]
        problems.append(f"the targets are the set of the run of {of[0]}, which failed" if of else
                        f"the targets are no one run's set; {len(well)} runs ended well")
    return len(well), problems


def walk_rounds(program, rounds):
    outputs = OUTPUT_SETS[-1]
    texts = texts_of_a_round()
    expected = {name: complete_set(program, outputs, text) for name, text in texts.items()}
    failures = []
    successes = 0
    states = itertools.cycle(OLD_STATES.items())
    for number in range(rounds):
        state, old_of = next(states)
        well, problems = round_at_once(program, outputs, old_of(outputs.targets), texts, expected)
        successes += well
        failures += [f"round {number}, {state}: {problem}" for problem in problems]
    return successes, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS)
    args = parser.parse_args()
    program = [os.path.abspath(args.program)]
    failures = []
    why_not = why_runs_cannot_be_traced()
    if why_not:
        print(f"check_commit_races: {why_not}: no run is held")
        held = 0
    else:
        held, failures = walk_held_cases(program)
    successes, round_failures = walk_rounds(program, args.rounds)
    failures += round_failures
    for failure in failures[:40]:
        print("  " + failure)
    print(f"{held} held steps, {args.rounds} rounds of {RUNS_AT_ONCE} runs at once "
          f"({successes} ended well), {len(failures)} problems")
    if failures:
        return 1
    return SKIPPED if why_not else 0


if __name__ == "__main__":
    sys.exit(main())
