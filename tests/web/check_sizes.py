#!/usr/bin/env python3
"""Checks that the web page keeps to its sizes: the core at most 400 KB
and 160 KB gzipped (gzip -9), the data files beside it (the text font's
outlines, the font to download) 200 KB together, and the page's own files
as shipped (every file of the page's folder but the core's worker, the data
files and the PNG icons) 40 KB together. A KB is 1,024 bytes, as the
benchmark's "1 KB of text" is.

    python3 check_sizes.py --core CORE.js --page PAGE_FOLDER
"""

import argparse
import gzip
import os
import sys

KB = 1024
CORE_BYTES = 400 * KB
CORE_GZIPPED = 160 * KB
DATA_BYTES = 200 * KB
OWN_BYTES = 40 * KB

CORE_WORKER = "morsenotes-worker.js"
DATA_FILES = {"text-font.js"}
DATA_EXTENSIONS = (".ttf", ".otf", ".woff", ".woff2")


def page_groups(page):
    """The page folder's files by what they are: {"data": [...], "own":
    [...], "icons": [...], "core": [...]}, each a list of (name, bytes)."""
    groups = {"core": [], "data": [], "own": [], "icons": []}
    for name in sorted(os.listdir(page)):
        path = os.path.join(page, name)
        if not os.path.isfile(path):
            continue
        if name == CORE_WORKER:
            group = "core"
        elif name in DATA_FILES or name.endswith(DATA_EXTENSIONS):
            group = "data"
        elif name.endswith(".png"):
            group = "icons"
        else:
            group = "own"
        groups[group].append((name, os.path.getsize(path)))
    return groups


def problems(core, page):
    found = []
    with open(core, "rb") as entry:
        core_bytes = entry.read()
    gzipped = len(gzip.compress(core_bytes, 9))
    if len(core_bytes) > CORE_BYTES or gzipped > CORE_GZIPPED:
        found.append(f"the core is {len(core_bytes)} bytes, {gzipped} gzipped: more than "
                     f"{CORE_BYTES} or {CORE_GZIPPED}")
    groups = page_groups(page)
    if not groups["core"] or not any(name == "index.html" for name, _ in groups["own"]):
        found.append(f"{page} holds no page: {groups}")
    for group, limit, what in (("data", DATA_BYTES, "the data files"),
                               ("own", OWN_BYTES, "the page's own files")):
        total = sum(size for _, size in groups[group])
        if total > limit:
            listed = ", ".join(f"{name} {size}" for name, size in groups[group])
            found.append(f"{what} take {total} bytes, more than {limit}: {listed}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--core", required=True)
    parser.add_argument("--page", required=True)
    args = parser.parse_args()
    found = problems(args.core, args.page)
    for problem in found:
        print(problem, file=sys.stderr)
    print(f"check_sizes: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
