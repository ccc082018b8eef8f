#!/usr/bin/env python3
"""Runs a command with Wine made ready for it once: a new Wine prefix in a
temporary folder, booted, with a persistent server, and afterwards stops
the server and removes everything. Without a running server, each program
started under Wine would leave Wine's background processes holding its
standard streams for a while after it ends.

With --with-nobody, and run as root, a second prefix owned by nobody is made
the same way, for the cases that run as nobody (Wine uses only a prefix of
the user's own), and the command is given the runner's options that lead
those runs to it.

Usage: wine_session.py --wineserver PATH --wineboot PATH [--with-nobody]
       -- COMMAND [ARGUMENT...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

DROP_TO_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
NOBODY = 65534


class Prefix:
    """A prefix of one user, and a folder of that user's own for Wine's
    server socket (Wine puts it under TMPDIR), so that nothing is left in
    the system's temporary folder."""

    def __init__(self, session, name, as_nobody):
        self.as_nobody = as_nobody
        root = os.path.join(session, name)
        self.environment = {
            "WINEPREFIX": os.path.join(root, "prefix"),
            "TMPDIR": os.path.join(root, "tmp"),
            # Wine's own errors only: the runners leave them out of what they
            # compare, and show them where a run goes wrong.
            "WINEDEBUG": "-all,err+all",
            # Wine takes the Unix side's file names and arguments in the
            # locale's encoding, which must be UTF-8 for names in any script.
            "LC_ALL": "C.UTF-8",
        }
        # The runner's own folders lie under TMPDIR too, and the cases run
        # as nobody must be able to enter them.
        for path in (root, self.environment["TMPDIR"]):
            os.mkdir(path)
            os.chmod(path, 0o755)
            if as_nobody:
                os.chown(path, NOBODY, NOBODY)

    def start(self, words):
        """Starts a Wine tool in this prefix, its streams on /dev/null: Wine's
        background processes, which outlive it, must hold no pipe of ours."""
        return subprocess.Popen((DROP_TO_NOBODY if self.as_nobody else []) + words,
                                env=dict(os.environ, **self.environment),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)


def boot(prefixes, wineserver, wineboot):
    """Boots all prefixes side by side: each takes a few seconds."""
    for prefix in prefixes:
        prefix.start([wineserver, "-p"]).wait()
    booting = [prefix.start([wineboot, "-i"]) for prefix in prefixes]
    return all(process.wait() == 0 for process in booting)


def stop(prefixes, wineserver):
    for prefix in prefixes:
        prefix.start([wineserver, "-k"]).wait()
        prefix.start([wineserver, "-w"]).wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wineserver", required=True)
    parser.add_argument("--wineboot", required=True)
    parser.add_argument("--with-nobody", action="store_true",
                        help="as root, also a prefix for the runs as nobody")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    command = arguments.command[1:] if arguments.command[:1] == ["--"] else arguments.command
    if not command:
        parser.error("no command given")

    session = tempfile.mkdtemp(prefix="morsenotes-wine-")
    # Entered by nobody on the way to its prefix and to the cases' folders.
    os.chmod(session, 0o755)
    prefixes = []
    try:
        own = Prefix(session, "own", as_nobody=False)
        prefixes.append(own)
        if arguments.with_nobody and os.geteuid() == 0:
            nobody = Prefix(session, "nobody", as_nobody=True)
            prefixes.append(nobody)
            command += [f"--nobody-environment={name}={value}"
                        for name, value in nobody.environment.items()]
        if not boot(prefixes, arguments.wineserver, arguments.wineboot):
            print("error: wineboot -i could not make a Wine prefix", file=sys.stderr)
            return 1
        return subprocess.run(command, env=dict(os.environ, **own.environment)).returncode
    finally:
        stop(prefixes, arguments.wineserver)
        shutil.rmtree(session, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
