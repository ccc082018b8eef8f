#!/usr/bin/env python3
"""Follows one road of the README as a new user would: reads the commands of
the road's code block out of README.md, so that what the README says is what
is tested, and runs them in a scratch copy of the project with a scratch
home folder, so that neither the suite's build folders nor the user's own
files are touched. Only the project's path and `sudo` are put in: the
package is unpacked into a scratch root with `dpkg -x` where the README
installs it.

Roads:
  package        the Debian package, then the installed program on an example
  windows        the Windows zip
  build-and-run  ./build-and-run in a folder that holds the example, twice:
                 the first run installs the font for the user, the second
                 finds it

Usage: check_road.py ROAD --source FOLDER --version VERSION"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HEADINGS = {"package": "### From the Debian package",
            "windows": "### On Windows",
            "build-and-run": "## Run"}
PROJECT_PATH = "/path/to/morsenotes"
FRAME = b"{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern noty;}\\f0\\fs96+"
SOS_NOTES = FRAME + b"ddm/FFK/geg//aDADM//*}"
PROMPT = (b'Chces-li prekladat z textu do morzeovky, napis "DO M" a enter. '
          b'V opacnem pripade napis "Z M" a enter\r\n')
ROAD_LIMIT_SECONDS = 1800


def code_block(readme, heading):
    """The first block of lines indented by four blanks after the heading."""
    lines = readme.splitlines()
    start = lines.index(heading)
    block = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("    "):
            block.append(line[4:])
        elif block and line.strip():
            break
    if not block:
        raise AssertionError(f"README.md has no code block under {heading!r}")
    return block


def put_in(line, project, root):
    line = line.replace(PROJECT_PATH, project)
    if line.startswith("sudo apt install "):
        return f"dpkg -x {line[len('sudo apt install '):]} {root}"
    return line[len("sudo "):] if line.startswith("sudo ") else line


def tracked_files(source):
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True)
    if listed.returncode != 0:
        return None
    return [name for name in listed.stdout.decode().split("\0") if name]


def scratch_copy(source, destination):
    """The project as a clone of it holds it, with what is not committed yet."""
    names = tracked_files(source)
    if names is None:
        shutil.copytree(source, destination, symlinks=True,
                        ignore=shutil.ignore_patterns("build*", ".git"))
        return
    for name in names:
        path = os.path.join(source, name)
        if not os.path.lexists(path):
            continue
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(path, target, follow_symlinks=False)


def environment(home):
    settings = {name: value for name, value in os.environ.items()
                if not name.startswith("XDG_")}
    settings["HOME"] = home
    return settings


def run_block(block, folder, env, stdin=b""):
    script = "set -euo pipefail\n" + "\n".join(block) + "\n"
    return subprocess.run(["bash", "-c", script], cwd=folder, env=env, input=stdin,
                          capture_output=True, timeout=ROAD_LIMIT_SECONDS)


def require(condition, message, faults):
    if not condition:
        faults.append(message)


def ran(result, faults, what):
    if result.returncode != 0:
        faults.append(f"{what} ended with status {result.returncode}:\n"
                      + result.stdout.decode(errors="replace")
                      + result.stderr.decode(errors="replace"))
        return False
    return True


def package_road(block, project, work, env, version, faults):
    root = os.path.join(work, "root")
    block = [put_in(line, project, root) for line in block]
    if not ran(run_block(block, project, env), faults, "the package road"):
        return
    program = os.path.join(root, "usr/bin/morsenotes")
    require(os.path.isfile(os.path.join(root, "usr/share/fonts/truetype/morsenotes/noty.ttf")),
            "the package holds no font", faults)
    for page_file in ("index.html", "page.js", "page.css", "morsenotes-worker.js",
                      "service-worker.js", "manifest.webmanifest", "icon-512.png"):
        require(os.path.isfile(os.path.join(root, "usr/share/morsenotes/web", page_file)),
                f"the package holds no web/{page_file}", faults)
    converted = subprocess.run([program, "--to-notes", "-i", "-", "-o", "-"], input=b"SOS 1",
                               capture_output=True, timeout=60)
    require(converted.returncode == 0 and converted.stdout == SOS_NOTES,
            f"the installed program wrote {converted.stdout!r}, {converted.stderr!r}", faults)
    example = os.path.join(root, "usr/share/doc/morsenotes/examples/vstup-morse.txt")
    decoded = subprocess.run([program, "--to-text", "--plain", "-i", example],
                             capture_output=True, timeout=60)
    require(decoded.returncode == 0 and decoded.stdout.startswith(b"Hello world"),
            f"the installed program decoded the example as {decoded.stdout!r}", faults)


def windows_road(block, project, work, env, version, faults):
    block = [put_in(line, project, work) for line in block]
    if not ran(run_block(block, project, env), faults, "the Windows road"):
        return
    zip_path = os.path.join(project, "build-windows",
                            f"morsenotes-{version}-windows-x86_64.zip")
    if not os.path.isfile(zip_path):
        faults.append(f"the Windows road made no {os.path.basename(zip_path)}")
        return
    with zipfile.ZipFile(zip_path) as made:
        names = set(made.namelist())
    for needed in ("morsenotes.exe", "noty.ttf", "README.txt", "examples/vstup.txt",
                   "web/index.html", "web/morsenotes-worker.js"):
        require(needed in names, f"the zip holds no {needed}", faults)


def build_and_run_road(block, project, work, env, version, faults):
    home = env["HOME"]
    fonts = os.path.join(home, ".local/share/fonts")
    had_noty = b"noty" in subprocess.run(["fc-list", ":family=noty", "family"], env=env,
                                         capture_output=True).stdout
    block = [put_in(line, project, work) for line in block]
    first = run_block(block, work, env, b"DO M\n")
    if not ran(first, faults, "the first ./build-and-run"):
        return
    require(first.stdout == PROMPT, f"the first run printed {first.stdout!r}", faults)
    written = os.path.join(work, "try", "vystup.rtf")
    with open(written, "rb") as document:
        notes = document.read()
    expected = subprocess.run([os.path.join(project, "build", "morsenotes"), "--to-notes",
                               "-i", os.path.join(project, "examples", "vstup.txt"),
                               "-o", "-"], capture_output=True, timeout=60).stdout
    require(notes.startswith(FRAME) and notes == expected,
            "vystup.rtf is not the example's notes", faults)
    said = first.stderr.decode(errors="replace")
    if had_noty:
        require(said == "", f"with a font noty there the run said: {said}", faults)
    else:
        installed = os.path.join(fonts, "noty.ttf")
        require(said == f"The font noty is installed for you as {installed}.\n",
                f"the first run said on standard error: {said!r}", faults)
        found = subprocess.run(["fc-list", ":family=noty", "file"], env=env,
                               capture_output=True).stdout.decode()
        require(installed in found, f"fontconfig does not find {installed}: {found!r}",
                faults)

    shutil.rmtree(os.path.join(work, "try"))
    second = run_block(block, work, env, b"DO M\n")
    if ran(second, faults, "the second ./build-and-run"):
        require(second.stderr == b"",
                f"the second run said on standard error: {second.stderr!r}", faults)
        require(second.stdout == PROMPT, f"the second run printed {second.stdout!r}", faults)


ROADS = {"package": package_road, "windows": windows_road,
         "build-and-run": build_and_run_road}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("road", choices=sorted(ROADS))
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    arguments = parser.parse_args()
    source = os.path.abspath(arguments.source)
    with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
        block = code_block(readme.read(), HEADINGS[arguments.road])

    faults = []
    with tempfile.TemporaryDirectory(prefix=f"road-{arguments.road}-") as work:
        project = os.path.join(work, "morsenotes")
        scratch_copy(source, project)
        home = os.path.join(work, "home")
        os.mkdir(home)
        ROADS[arguments.road](block, project, work, environment(home), arguments.version,
                              faults)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print(f"the {arguments.road} road works as the README writes it")


if __name__ == "__main__":
    main()
