#!/usr/bin/env python3
"""Runs the end-to-end cases of morsenotes: each case in a new folder, through
pipes, checking the exit status, standard output byte for byte, an empty
standard error, every entry of the folder afterwards and that nothing appeared
next to it. The format of a case file is described at the top of cases.txt."""

import argparse
import dataclasses
import difflib
import errno
import fcntl
import itertools
import os
import re
import resource
import select
import selectors
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import tty

# Safety nets against a program that waits or prints for ever (a dialogue
# that never ends, say); no case is about time or size.
RUN_LIMIT_SECONDS = 60
# A run that the loader could not start is tried this often in all.
LOADER_ATTEMPTS = 3
OUTPUT_LIMIT_BYTES = 1 << 20

# The pause before each piece that the runner writes into a slowly fed FIFO.
FEED_PAUSE_SECONDS = 0.01
FEED_PIECE_SIZES = (1, 2, 3)

DROP_TO_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

FIXED_KEYS = {"arguments", "stdin", "stdout", "stdout to", "stderr", "status", "report",
              "report position differs from", "run as", "only on", "held", "record-locked",
              "runs",
              "current folder", "file size limit"}
FILE_KEY = re.compile(r"^(before|after|mode) ([^/\s]+)$")
# A file name in a key may hold any letter beyond ASCII.
FIELD_LINE = re.compile(r"^([a-z][a-z0-9 .\-\u0080-\U0010ffff]*):(?: (.*))?$")
NAME_LINE = re.compile(r"^([A-Z][A-Z0-9_]*) = (.*)$")
QUOTED = r'"((?:[^"\\]|\\.)*)"'
NAME = r"([A-Z][A-Z0-9_]*)"
VALUE_PIECE = re.compile(rf"\s*(?:{QUOTED}|\{{(\d+)\*(?:{QUOTED}|{NAME})\}}|{NAME})")
ESCAPES = {"r": b"\r", "n": b"\n", "t": b"\t", '"': b'"', "\\": b"\\"}

CLOSED = "closed"
NULL_DEVICE = "/dev/null"
DIRECTORY = "directory"
FULL_DEVICE = "/dev/full"
READER_GONE = "pipe without reader"
STDIN_WORDS = (CLOSED, NULL_DEVICE, DIRECTORY)
# "file NAME": an entry of the case's folder, opened for reading.
STDIN_FILE = "file "
STDOUT_WORDS = (CLOSED, FULL_DEVICE, READER_GONE)
TERMINAL = "terminal"
STDOUT_TARGETS = ("file", TERMINAL, "socket")

# Each case's folder lies in a folder of its own, next to an empty one that
# links may point into ("../outside/..."); both are checked afterwards.
CASE_FOLDER = "case"
OUTSIDE_FOLDER = "outside"


class TableError(Exception):
    pass


@dataclasses.dataclass
class Case:
    name: str
    why: str
    line: int
    entries: list = dataclasses.field(default_factory=list)
    modes: dict = dataclasses.field(default_factory=dict)
    after: dict = dataclasses.field(default_factory=dict)
    held: list = dataclasses.field(default_factory=list)
    record_locked: list = dataclasses.field(default_factory=list)
    arguments: list = dataclasses.field(default_factory=list)
    stdin: object = None
    stdout: object = None
    stdout_to: str = None
    stderr: bytes = b""
    status: int = None
    report: bytes = None
    differs_from: str = None
    run_as_nobody: bool = False
    linux_only: bool = False
    runs: int = 1
    folder_removed: bool = False
    file_size_limit: int = None


def unescape(text, where):
    out = bytearray()
    i = 0
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            if not 32 <= ord(ch) < 127:
                raise TableError(f"{where}: write the byte {ch!r} as an escape")
            out += ch.encode("ascii")
            i += 1
            continue
        code = text[i + 1]
        if code in ESCAPES:
            out += ESCAPES[code]
            i += 2
        elif code == "x" and re.fullmatch(r"[0-9a-fA-F]{2}", text[i + 2:i + 4]):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            raise TableError(f"{where}: unknown escape \\{code}")
    return bytes(out)


def parse_value(text, names, where):
    out = b""
    position = 0
    text = text.rstrip()
    if not text:
        raise TableError(f"{where}: empty value")
    while position < len(text):
        match = VALUE_PIECE.match(text, position)
        if not match:
            raise TableError(f"{where}: cannot read the value at {text[position:]!r}")
        quoted, count, repeated, repeated_name, name = match.groups()
        if quoted is not None:
            out += unescape(quoted, where)
        elif count is not None:
            unit = (unescape(repeated, where) if repeated is not None
                    else look_up(repeated_name, names, where))
            out += unit * int(count)
        else:
            out += look_up(name, names, where)
        position = match.end()
    return out


def look_up(name, names, where):
    if name not in names:
        raise TableError(f"{where}: unknown name {name}")
    return names[name]


def parse_entry(text, names, where):
    if text == "directory":
        return ("directory", None)
    if text.startswith("symlink to "):
        return ("symlink", text[len("symlink to "):])
    if text.startswith("hard link to "):
        return ("hardlink", text[len("hard link to "):])
    if text.startswith("fifo "):
        return ("fifo", parse_value(text[len("fifo "):], names, where))
    if text == TERMINAL:
        return (TERMINAL, None)
    return ("file", parse_value(text, names, where))


def apply_field(case, key, text, names, where):
    file_key = FILE_KEY.match(key)
    if file_key:
        kind, file_name = file_key.groups()
        given = [entry[0] for entry in case.entries]
        if kind == "before":
            entry = parse_entry(text, names, where)
            if entry[0] == "hardlink" and entry[1] not in given:
                raise TableError(f"{where}: {entry[1]} must be given before its link")
            case.entries.append((file_name, *entry))
        elif kind == "mode":
            if file_name not in given:
                raise TableError(f"{where}: mode of a file that is not given")
            case.modes[file_name] = int(text, 8)
        elif text == "unchanged":
            if file_name not in given:
                raise TableError(f"{where}: {file_name} was not there before")
            case.after[file_name] = ("unchanged", None)
        elif text == "absent":
            case.after[file_name] = ("absent", None)
        else:
            case.after[file_name] = ("file", parse_value(text, names, where))
        return
    if key not in FIXED_KEYS:
        raise TableError(f"{where}: unknown field {key!r}")
    if key == "arguments":
        case.arguments = text.split()
    elif key == "stderr":
        case.stderr = parse_value(text, names, where)
    elif key == "stdin":
        if text.startswith(STDIN_FILE):
            case.stdin = (STDIN_FILE, text[len(STDIN_FILE):])
        else:
            case.stdin = text if text in STDIN_WORDS else parse_value(text, names, where)
    elif key == "stdout":
        case.stdout = text if text in STDOUT_WORDS else parse_value(text, names, where)
    elif key == "status":
        case.status = int(text)
    elif key == "report":
        case.report = parse_value(text, names, where)
    elif key == "report position differs from":
        case.differs_from = text
    elif key == "run as":
        if text != "nobody":
            raise TableError(f"{where}: only 'nobody' can be run as")
        case.run_as_nobody = True
    elif key == "only on":
        if text != "linux":
            raise TableError(f"{where}: only 'linux' is known")
        case.linux_only = True
    elif key == "held":
        case.held.append(text)
    elif key == "record-locked":
        case.record_locked.append(text)
    elif key == "stdout to":
        if text not in STDOUT_TARGETS:
            raise TableError(f"{where}: standard output can only go to "
                             + ", ".join(f"'{target}'" for target in STDOUT_TARGETS))
        case.stdout_to = text
    elif key == "runs":
        case.runs = int(text)
    elif key == "current folder":
        if text != "removed":
            raise TableError(f"{where}: the current folder can only be 'removed'")
        case.folder_removed = True
    elif key == "file size limit":
        case.file_size_limit = int(text)


def files_of_kind(case, kind):
    return {entry[0] for entry in case.entries if entry[1] == kind}


def check_case(case, earlier):
    where = f"case {case.name} (line {case.line})"
    if case.stdin is None or case.status is None or case.stdout is None:
        raise TableError(f"{where}: stdin, status and stdout are required")
    if case.differs_from is not None:
        if case.differs_from not in earlier:
            raise TableError(f"{where}: {case.differs_from} is no earlier case")
        if case.report is None or earlier[case.differs_from].report is None:
            raise TableError(f"{where}: positions compared without reports")
    if not set(case.held) <= files_of_kind(case, "file"):
        raise TableError(f"{where}: only a given file can be held")
    if case.stdout_to and not isinstance(case.stdout, bytes):
        raise TableError(f"{where}: standard output to a {case.stdout_to} needs the bytes it gets")
    if files_of_kind(case, TERMINAL) and case.stdout_to != TERMINAL:
        raise TableError(f"{where}: a terminal is read as standard output, which must go to it")
    if case.report is not None and not isinstance(case.stdout, bytes):
        raise TableError(f"{where}: a report cannot be seen on that standard output")
    if case.folder_removed and (case.entries or case.after):
        raise TableError(f"{where}: a folder that is removed can hold no entries")


def parse_table(path):
    names = {}
    cases = []
    by_name = {}
    case = None
    pending = None  # [key, text, line] of the field being read

    def finish_field():
        nonlocal pending
        if pending:
            key, text, line = pending
            try:
                apply_field(case, key, text, names, f"{path}:{line}")
            except ValueError as error:
                raise TableError(f"{path}:{line}: {error}") from None
            pending = None

    def finish_case():
        nonlocal case
        finish_field()
        if case:
            if case.why is None:
                raise TableError(f"{path}:{case.line}: case {case.name} says not why it exists")
            check_case(case, by_name)
            cases.append(case)
            by_name[case.name] = case
        case = None

    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.rstrip("\n")
            if line.startswith("### "):
                finish_case()
                name = line[4:].strip()
                if name in by_name:
                    raise TableError(f"{path}:{number}: a second case {name}")
                case = Case(name=name, why=None, line=number)
            elif line.startswith("#"):
                finish_case()
            elif case is None:
                definition = NAME_LINE.match(line)
                if definition:
                    names[definition.group(1)] = parse_value(
                        definition.group(2), names, f"{path}:{number}")
            elif not line.strip():
                finish_field()
            elif case.why is None:
                if FIELD_LINE.match(line):
                    raise TableError(f"{path}:{number}: case {case.name} says not why it exists")
                case.why = line.strip()
            elif line[0].isspace() and pending:
                pending[1] += " " + line.strip()
            else:
                field = FIELD_LINE.match(line)
                if not field:
                    raise TableError(f"{path}:{number}: not a field: {line!r}")
                finish_field()
                pending = [field.group(1), (field.group(2) or "").strip(), number]
        finish_case()
    return cases


def visible(data):
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif 32 <= byte < 127:
            out.append(chr(byte))
        else:
            out.append({13: "\\r", 10: "\\n", 9: "\\t"}.get(byte, f"\\x{byte:02x}"))
    return "".join(out)


def show_difference(label, expected, actual):
    """Lines of a readable diff, each line of the data ending after its LF."""
    first = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                 min(len(expected), len(actual)))
    lines = [f"  {label} differs, first at byte {first} "
             f"(expected {len(expected)} bytes, got {len(actual)}):"]
    diff = difflib.unified_diff(
        [visible(line) for line in re.findall(rb"[^\n]*\n|[^\n]+", expected)],
        [visible(line) for line in re.findall(rb"[^\n]*\n|[^\n]+", actual)],
        "expected", "actual", lineterm="", n=2)
    lines += ["    " + line for line in diff]
    return lines


def snapshot(path):
    """What an entry is, in terms that an unchanged entry keeps."""
    try:
        status = os.lstat(path)
    except FileNotFoundError:
        return ("absent",)
    mode = stat.S_IMODE(status.st_mode)
    if stat.S_ISLNK(status.st_mode):
        return ("symlink", os.readlink(path))
    if stat.S_ISDIR(status.st_mode):
        return ("directory", mode)
    if stat.S_ISREG(status.st_mode):
        with open(path, "rb") as held:
            return ("file", held.read(), status.st_ino, mode)
    return ("other", status.st_mode)


def describe(shot):
    kind = shot[0]
    if kind == "symlink":
        return f"a symbolic link to {shot[1]!r}"
    if kind == "directory":
        return f"a directory, mode {shot[1]:o}"
    if kind == "file":
        return f'a file, inode {shot[2]}, mode {shot[3]:o}: "{visible(shot[1])}"'
    if kind == "absent":
        return "absent"
    return f"another kind of entry, mode {shot[1]:o}"


class RunawayProgram(Exception):
    pass


def read_chunk(fd):
    """The next bytes of a stream, b"" at its end. A terminal's master side
    tells with EIO that the last holder of its slave side has gone, after
    what was written there has been read."""
    try:
        return os.read(fd, 65536)
    except OSError as error:
        if error.errno != errno.EIO:
            raise
        return b""


def exchange(process, data, output=None):
    """Like communicate(), but a program that goes on past the limits is
    given up. `output` is what standard output is read from, where it is
    not a pipe of the process."""
    deadline = time.monotonic() + RUN_LIMIT_SECONDS
    received = {}
    selector = selectors.DefaultSelector()
    output = process.stdout if output is None else output
    for stream in (output, process.stderr):
        if stream is not None:
            received[stream] = bytearray()
            selector.register(stream, selectors.EVENT_READ)
    unsent = memoryview(data or b"")
    if process.stdin:
        if unsent:
            selector.register(process.stdin, selectors.EVENT_WRITE)
        else:
            process.stdin.close()
    while selector.get_map():
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise RunawayProgram(f"the program had not ended after {RUN_LIMIT_SECONDS} seconds")
        for key, _ in selector.select(remaining):
            if key.fileobj is process.stdin:
                # A pipe that select() reports writable takes PIPE_BUF bytes
                # without blocking.
                try:
                    unsent = unsent[os.write(key.fd, unsent[:select.PIPE_BUF]):]
                except BrokenPipeError:
                    unsent = unsent[:0]
                if not unsent:
                    selector.unregister(process.stdin)
                    process.stdin.close()
                continue
            chunk = read_chunk(key.fd)
            if not chunk:
                selector.unregister(key.fileobj)
                continue
            received[key.fileobj] += chunk
            if len(received[key.fileobj]) > OUTPUT_LIMIT_BYTES:
                raise RunawayProgram(f"the program wrote more than {OUTPUT_LIMIT_BYTES} bytes")
    try:
        process.wait(max(deadline - time.monotonic(), 0))
    except subprocess.TimeoutExpired:
        raise RunawayProgram(
            f"the program had not ended after {RUN_LIMIT_SECONDS} seconds") from None
    return bytes(received.get(output, b"")), bytes(received[process.stderr])


class Terminal:
    """A new pseudo-terminal: the program writes to its slave side, which
    is set raw so that bytes pass unchanged, and the runner reads its
    master side."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.name = os.ttyname(self.slave)

    def hand_over_slave(self):
        """The slave side for the program; the runner keeps no copy, so that
        the master side ends when the program's last copy closes."""
        slave, self.slave = self.slave, None
        return slave

    def close(self):
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)


class SlowWriter:
    """Feeds a FIFO in small pieces with a pause before each, so that the
    program's reads find only part of the data there, then ends the data.
    Nothing is written before the program holds the FIFO's reading end:
    what a FIFO holds is lost when its last writer closes it with no reader,
    and the program's opening would then wait for a writer for ever. The
    writing end is opened without waiting, again until a reader is there,
    so a program that never opens the FIFO leaves nothing blocked."""

    def __init__(self, path, data):
        self.path = path
        self.data = data
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.feed)

    def open_once_read(self):
        while not self.stopped.is_set():
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:
                    raise
                self.stopped.wait(FEED_PAUSE_SECONDS)
                continue
            os.set_blocking(fd, True)
            return fd
        return None

    def feed(self):
        fd = self.open_once_read()
        if fd is None:
            return
        try:
            sizes = itertools.cycle(FEED_PIECE_SIZES)
            position = 0
            while position < len(self.data) and not self.stopped.wait(FEED_PAUSE_SECONDS):
                size = next(sizes)
                os.write(fd, self.data[position:position + size])
                position += size
        except BrokenPipeError:
            pass  # the program has stopped reading; its checks tell the rest
        finally:
            os.close(fd)

    def start(self):
        self.thread.start()

    def stop(self):
        self.stopped.set()
        if self.thread.ident is not None:
            self.thread.join()


def check_surroundings(case, parent, outside_before):
    """Nothing may appear next to the case's folder or in the outside folder,
    and a removed folder must stay removed."""
    problems = []
    present = set(os.listdir(parent))
    expected = {OUTSIDE_FOLDER} if case.folder_removed else {OUTSIDE_FOLDER, CASE_FOLDER}
    for name in sorted(present - expected):
        shot = snapshot(os.path.join(parent, name))
        problems.append(f"  ../{name} should not be there: {describe(shot)}")
    if CASE_FOLDER in expected - present:
        problems.append("  the case's own folder is gone")
    outside = os.path.join(parent, OUTSIDE_FOLDER)
    shot = snapshot(outside)
    if shot != outside_before:
        problems.append(f"  ../{OUTSIDE_FOLDER} changed: it was {describe(outside_before)}, "
                        f"now {describe(shot)}")
    else:
        for name in sorted(os.listdir(outside)):
            problems.append(f"  ../{OUTSIDE_FOLDER}/{name} should not be there: "
                            f"{describe(snapshot(os.path.join(outside, name)))}")
    return problems


def absolute_command(command):
    """Popen looks for a relative path from the case's folder, so paths in
    the command are made absolute from the runner's own folder."""
    return [os.path.abspath(word) if "/" in word and os.path.exists(word) else word
            for word in shlex.split(command)]


def said_line(said, line):
    return said == line or said.endswith(b"\n" + line)


def read_until_line(stream, line, seconds):
    """What a process writes until it has written the line `line`, ended or
    run out of time."""
    deadline = time.monotonic() + seconds
    said = b""
    while not said_line(said, line):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            break
        byte = os.read(stream.fileno(), 1)
        if not byte:
            break
        said += byte
    return said


class HolderFailed(Exception):
    pass


class RecordLock:
    """A POSIX record lock over the whole of a file of the case's folder,
    held by the runner while the program runs, as a program that locks with
    fcntl would."""

    def __init__(self, folder, name):
        self.fd = os.open(os.path.join(folder, name), os.O_RDWR)
        fcntl.lockf(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def release(self):
        os.close(self.fd)


class Holder:
    """Holds a file of the case's folder while the program runs, as another
    process would: with an exclusive lock of the runner's own, or through a
    command that prints "holding NAME" once it holds the file NAME and lets
    go when its standard input ends."""

    def __init__(self, command, folder, name):
        self.process = None
        self.fd = None
        if command is None:
            self.fd = os.open(os.path.join(folder, name), os.O_RDONLY)
            fcntl.flock(self.fd, fcntl.LOCK_EX)
            return
        self.process = subprocess.Popen(command + [name], cwd=folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        holding = f"holding {name}\n".encode()
        said = read_until_line(self.process.stdout, holding, RUN_LIMIT_SECONDS)
        if not said_line(said, holding):
            self.process.kill()
            self.release()
            raise HolderFailed(f"  the holder of {name} said \"{visible(said)}\" "
                               "instead of holding it")

    def release(self):
        if self.fd is not None:
            os.close(self.fd)
            return
        self.process.stdin.close()
        try:
            self.process.wait(RUN_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


class Runner:
    def __init__(self, arguments):
        self.program = absolute_command(arguments.program)
        self.module = arguments.module.encode()
        self.skip_linux_only = arguments.skip_linux_only
        self.ignore_stderr = arguments.ignore_stderr
        self.foreign_stderr_line = (re.compile(arguments.leave_out_stderr.encode())
                                    if arguments.leave_out_stderr else None)
        self.loader_failure = (re.compile(arguments.loader_failure.encode(), re.MULTILINE)
                               if arguments.loader_failure else None)
        self.holder = absolute_command(arguments.holder) if arguments.holder else None
        self.nobody_environment = dict(os.environ)
        self.nobody_environment.update(
            setting.split("=", 1) for setting in arguments.nobody_environment)
        self.is_root = os.geteuid() == 0
        self.positions = {}
        self.skipped = set()
        self.nobody_program = None
        self.scratch = tempfile.mkdtemp(prefix="morsenotes-e2e-")

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def skip_reason(self, case):
        if case.linux_only and self.skip_linux_only:
            return "it runs on Linux only"
        if case.run_as_nobody and not self.is_root:
            return "running as nobody needs root"
        if case.differs_from in self.skipped:
            return f"it needs the report position of {case.differs_from}"
        return None

    def command(self, case):
        if not case.run_as_nobody:
            return self.program + case.arguments
        if self.nobody_program is None:
            self.nobody_program = self.copy_for_nobody()
        return DROP_TO_NOBODY + self.nobody_program + case.arguments

    def copy_for_nobody(self):
        """The program may lie where nobody cannot enter; a copy under the
        same name keeps the module name of the report. The program is each
        file that the command names by its path: itself, or what a loader
        such as Wine's runs."""
        folder = os.path.join(self.scratch, "program")
        os.mkdir(folder)
        os.chmod(folder, 0o755)
        command = []
        for word in self.program:
            if "/" in word and os.path.isfile(word):
                copy = os.path.join(folder, os.path.basename(word))
                shutil.copy2(word, copy)
                os.chmod(copy, 0o755)
                word = copy
            command.append(word)
        return command

    def prepare(self, case, parent, terminal):
        folder = os.path.join(parent, CASE_FOLDER)
        os.mkdir(folder)
        os.mkdir(os.path.join(parent, OUTSIDE_FOLDER))
        if case.run_as_nobody:
            for entered in (self.scratch, parent, folder):
                os.chmod(entered, 0o755)
        for name, kind, data in case.entries:
            path = os.path.join(folder, name)
            if kind == "file":
                with open(path, "wb") as created:
                    created.write(data)
                os.chmod(path, 0o644)
            elif kind == "directory":
                os.mkdir(path)
            elif kind == "symlink":
                os.symlink(data, path)
            elif kind == "fifo":
                os.mkfifo(path)
            elif kind == TERMINAL:
                os.symlink(terminal.name, path)
            else:
                os.link(os.path.join(folder, data), path)
        for name, mode in case.modes.items():
            os.chmod(os.path.join(folder, name), mode)

    def run_once(self, case):
        """Runs the case in a new folder; returns its problems and the
        position of its report."""
        parent = tempfile.mkdtemp(prefix="case-", dir=self.scratch)
        folder = os.path.join(parent, CASE_FOLDER)
        terminal = Terminal() if case.stdout_to == TERMINAL else None
        try:
            self.prepare(case, parent, terminal)
            before = {name: snapshot(os.path.join(folder, name)) for name, _, _ in case.entries}
            outside = snapshot(os.path.join(parent, OUTSIDE_FOLDER))
            holders = []
            try:
                for name in case.held:
                    holders.append(Holder(self.holder, folder, name))
                for name in case.record_locked:
                    holders.append(RecordLock(folder, name))
                result = self.execute(case, folder, terminal)
            except HolderFailed as failure:
                result = str(failure)
            finally:
                for holder in holders:
                    holder.release()
            if isinstance(result, str):
                return [result], None
            status, stdout, stderr = result
            if self.loader_failure and self.loader_failure.search(stderr):
                return None, None
            problems, position = self.check_streams(case, status, stdout, stderr)
            problems += check_surroundings(case, parent, outside)
            if not case.folder_removed and snapshot(folder)[0] == "directory":
                problems += self.check_folder(case, folder, before)
            return problems, position
        finally:
            if terminal:
                terminal.close()
            shutil.rmtree(parent, ignore_errors=True)

    def execute(self, case, folder, terminal):
        closed = []
        handed_over = []  # the runner's copies of the child's streams
        stdin = subprocess.PIPE
        data = None
        if case.stdin == CLOSED:
            stdin = subprocess.DEVNULL
            closed.append(0)
        elif case.stdin == NULL_DEVICE:
            stdin = subprocess.DEVNULL
        elif isinstance(case.stdin, tuple):
            stdin = os.open(os.path.join(folder, case.stdin[1]), os.O_RDONLY)
            handed_over.append(stdin)
        elif case.stdin == DIRECTORY:
            stdin = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
            handed_over.append(stdin)
        else:
            data = case.stdin
        stdout = subprocess.PIPE
        output = None  # what standard output is read from, where it is no pipe
        if case.stdout == CLOSED:
            stdout = subprocess.DEVNULL
            closed.append(1)
        elif case.stdout == FULL_DEVICE:
            stdout = os.open(FULL_DEVICE, os.O_WRONLY)
            handed_over.append(stdout)
        elif case.stdout == READER_GONE:
            reader, stdout = os.pipe()
            os.close(reader)
            handed_over.append(stdout)
        elif case.stdout_to == "file":
            stdout, stdout_path = tempfile.mkstemp(prefix="stdout-", dir=self.scratch)
            handed_over.append(stdout)
        elif case.stdout_to == TERMINAL:
            stdout = terminal.hand_over_slave()
            handed_over.append(stdout)
            output = terminal.master
        elif case.stdout_to == "socket":
            output, program_end = socket.socketpair()
            stdout = program_end.detach()
            handed_over.append(stdout)
        writers = [SlowWriter(os.path.join(folder, name), data)
                   for name, kind, data in case.entries if kind == "fifo"]

        def prepare_child():
            for fd in closed:
                os.close(fd)
            if case.folder_removed:
                os.rmdir(folder)
            if case.file_size_limit is not None:
                # SIGXFSZ stays at its default, as a shell leaves it: the
                # program must turn the write past the limit into EFBIG.
                hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
                resource.setrlimit(resource.RLIMIT_FSIZE, (case.file_size_limit, hard))
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)

        try:
            process = subprocess.Popen(self.command(case), cwd=folder, stdin=stdin,
                                       stdout=stdout, stderr=subprocess.PIPE,
                                       env=self.nobody_environment
                                       if case.run_as_nobody else None,
                                       preexec_fn=prepare_child
                                       if closed or case.folder_removed
                                       or case.file_size_limit is not None else None)
        except (OSError, subprocess.SubprocessError) as error:
            for writer in writers:
                writer.stop()
            if isinstance(output, socket.socket):
                output.close()
            return f"  the program cannot be started: {error}"
        finally:
            for fd in handed_over:
                os.close(fd)
        # Started only now: a thread running while the child is forked could
        # hold a lock that the child's preparation needs.
        for writer in writers:
            writer.start()
        try:
            out, err = exchange(process, data, output)
        except RunawayProgram as runaway:
            process.kill()
            process.wait()
            return f"  {runaway}"
        finally:
            for writer in writers:
                writer.stop()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
            if isinstance(output, socket.socket):
                output.close()
        if case.stdout_to == "file":
            with open(stdout_path, "rb") as written:
                out = written.read()
            os.remove(stdout_path)
        return process.returncode, out, err

    def check_streams(self, case, status, stdout, stderr):
        problems = []
        position = None
        if status != case.status:
            problems.append(f"  status: expected {case.status}, got {status}")
        if isinstance(case.stdout, bytes):
            expected = case.stdout
            if case.report is None:
                matched = stdout == expected
            else:
                opening = b"Exception EInOutError in module " + self.module + b" at "
                closing = b".\n" + case.report + b"\r\n"
                pattern = (re.escape(expected + opening) + rb"([0-9A-F]{8})" + re.escape(closing))
                match = re.fullmatch(pattern, stdout, re.DOTALL)
                matched = match is not None
                if match:
                    position = match.group(1)
                else:
                    # Shown with the actual position, if any, so that only real
                    # differences stand out.
                    found = re.search(rb" at ([0-9A-F]{8})\.\n", stdout)
                    shown = found.group(1) if found else b"XXXXXXXX"
                    expected = expected + opening + shown + closing
            if not matched:
                problems += show_difference("stdout", expected, stdout)
        left_out = []
        if self.foreign_stderr_line:
            lines = stderr.splitlines(keepends=True)
            left_out = [line for line in lines if self.foreign_stderr_line.match(line)]
            stderr = b"".join(line for line in lines if not self.foreign_stderr_line.match(line))
        if stderr != case.stderr and not self.ignore_stderr:
            problems += show_difference("stderr", case.stderr, stderr)
        if problems and left_out:
            # What the loader said may tell why the program did not run as it should.
            problems.append("  the lines of standard error left out of the comparison:")
            problems += [f"    {visible(line)}" for line in left_out]
        return problems, position

    def check_folder(self, case, folder, before):
        problems = []
        expected_names = {name for name, (kind, _) in case.after.items() if kind != "absent"}
        expected_names |= {name for name in before if name not in case.after}
        for extra in sorted(set(os.listdir(folder)) - expected_names):
            shot = snapshot(os.path.join(folder, extra))
            problems.append(f"  {extra} should not be there: {describe(shot)}")
        for name in sorted(set(before) | set(case.after)):
            kind, data = case.after.get(name, ("unchanged", None))
            shot = snapshot(os.path.join(folder, name))
            if kind == "unchanged" and shot != before[name]:
                problems.append(f"  {name} changed: it was {describe(before[name])}, "
                                f"now {describe(shot)}")
            elif kind == "file" and shot[0] != "file":
                problems.append(f'  {name}: expected a file "{visible(data)}", '
                                f"got {describe(shot)}")
            elif kind == "file" and shot[1] != data:
                problems += show_difference(name, data, shot[1])
            elif kind == "file" and name in case.modes and shot[3] != case.modes[name]:
                problems.append(f"  {name}: mode {shot[3]:o}, expected {case.modes[name]:o}")
        return problems

    def run_once_started(self, case):
        """A loader that could not start the program at all is no result of
        the program's: the case runs again, a few times at most."""
        for _ in range(LOADER_ATTEMPTS - 1):
            found, position = self.run_once(case)
            if found is not None:
                return found, position
        found, position = self.run_once(case)
        if found is None:
            return ["  the loader could not start the program"], None
        return found, position

    def run(self, case):
        """Returns True, False, or None for a skipped case."""
        reason = self.skip_reason(case)
        if reason:
            print(f"skip {case.name}: {reason}")
            self.skipped.add(case.name)
            return None
        problems = []
        for run in range(1, case.runs + 1):
            found, position = self.run_once_started(case)
            if run == 1:
                self.positions[case.name] = position
            if found and case.runs > 1:
                found.insert(0, f"  run {run}:")
            problems += found
        if case.differs_from is not None:
            theirs = self.positions.get(case.differs_from)
            mine = self.positions[case.name]
            if theirs is None:
                problems.append(f"  {case.differs_from} gave no report position to compare")
            elif mine == theirs:
                problems.append(f"  the report position {mine.decode()} is that of "
                                f"{case.differs_from}; it should differ")
        if problems:
            print(f"FAIL {case.name}: {case.why}")
            for line in problems:
                print(line)
            return False
        return True


def with_dependencies(cases, only):
    by_name = {case.name: case for case in cases}
    if only not in by_name:
        raise TableError(f"no case named {only}")
    wanted = set()
    name = only
    while name is not None and name not in wanted:
        wanted.add(name)
        name = by_name[name].differs_from
    return [case for case in cases if case.name in wanted]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True,
                        help="the command that runs the program, split as a shell would")
    parser.add_argument("--module", required=True,
                        help="the module name that failure reports show")
    parser.add_argument("--only", metavar="NAME", help="run this case alone")
    parser.add_argument("--skip-linux-only", action="store_true",
                        help="skip the cases marked 'only on: linux'")
    parser.add_argument("--ignore-stderr", action="store_true",
                        help="leave standard error unchecked, where a loader writes its own lines")
    parser.add_argument("--loader-failure", metavar="REGEX",
                        help="a line of standard error that says the loader could not start "
                             "the program: the case runs again")
    parser.add_argument("--leave-out-stderr", metavar="REGEX",
                        help="leave out the lines of standard error that match, such as those "
                             "that a loader writes, and check the rest")
    parser.add_argument("--holder", metavar="COMMAND",
                        help="the command that holds a file for the cases' 'held:' field, split "
                             "as a shell would; without it the runner locks the file itself")
    parser.add_argument("--nobody-environment", metavar="NAME=VALUE", action="append",
                        default=[], help="a variable set for the runs as nobody")
    parser.add_argument("tables", nargs="+", help="case files")
    arguments = parser.parse_args()

    try:
        cases = [case for table in arguments.tables for case in parse_table(table)]
        if arguments.only:
            cases = with_dependencies(cases, arguments.only)
    except TableError as error:
        print(f"error: {error}", file=sys.stderr)
        return 2

    runner = Runner(arguments)
    try:
        outcomes = [runner.run(case) for case in cases]
    finally:
        runner.close()
    passed = outcomes.count(True)
    failed = outcomes.count(False)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
