#!/usr/bin/env python3
"""Compressed MusicXML scores (.mxl) made here with Python's zipfile, read by
read_score: archives it reads (stored and deflated entries, the container
first or after "mimetype", the score in a folder, comments), and the ones
it refuses with their lines: no archive, entries and directories out of
the file, zip64, encryption, other methods, damage, and entries that
inflate past the limit, which is given small so that the archives stay a
few kilobytes.

    check_mxl.py --read READ_SCORE
"""

import argparse
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

CONTAINER_NAME = "META-INF/container.xml"
MIMETYPE = ("mimetype", b"application/vnd.recordare.musicxml", zipfile.ZIP_STORED)

SCORE = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
         b'<score-partwise version="3.1">\n'
         b'<part-list><score-part id="P1"><part-name>x</part-name></score-part></part-list>\n'
         b'<part id="P1">\n<measure number="1">\n'
         b'<attributes><divisions>2</divisions></attributes>\n'
         b'<note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration></note>\n'
         b'<direction><direction-type><words>,</words></direction-type></direction>\n'
         b'<note><rest/><duration>4</duration></note>\n'
         b'</measure>\n</part>\n</score-partwise>\n')
MELODY = {"quarter": 2, "end": 5, "bars": [0], "notes": [[0, 1, 62]], "words": [[1, ","]]}

# Deflated to about a kilobyte, inflated to a megabyte.
BOMB = SCORE + b" " * 1_000_000
LIMIT = 100_000


def container(path='score.musicxml'):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<container>\n<rootfiles>\n'
            f'<rootfile full-path="{path}" media-type="application/vnd.recordare.musicxml+xml"/>\n'
            f'</rootfiles>\n</container>\n').encode()


def archive(entries, comment=b""):
    """A zip of (name, bytes, method) entries, in their order."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as made:
        for name, data, method in entries:
            made.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 2, 3, 4, 6)), data,
                          compress_type=method)
        made.comment = comment
    return buffer.getvalue()


def score_archive(method=zipfile.ZIP_DEFLATED, score=SCORE, comment=b""):
    return archive([MIMETYPE, (CONTAINER_NAME, container(), method),
                    ("score.musicxml", score, method)], comment)


def end_record(data):
    return data.rindex(b"PK\x05\x06")


def directory_headers(data):
    """Where each central directory header starts."""
    end = end_record(data)
    count, _, offset = struct.unpack_from("<HII", data, end + 10)
    headers = []
    for _ in range(count):
        headers.append(offset)
        names, extras, comments = struct.unpack_from("<HHH", data, offset + 28)
        offset += 46 + names + extras + comments
    return headers


def patched(data, changes):
    """The archive with fields changed: (where, struct format, value), where
    is ("end", field offset) or ("entry", k, field offset) for the k-th
    header of the central directory or ("local", k, field offset) for its
    local header."""
    data = bytearray(data)
    for where, form, value in changes:
        if where[0] == "end":
            at = end_record(data) + where[1]
        elif where[0] == "entry":
            at = directory_headers(data)[where[1]] + where[2]
        else:
            header = directory_headers(data)[where[1]]
            at = struct.unpack_from("<I", data, header + 42)[0] + where[2]
        if form == "xor":
            data[at] ^= value
        else:
            struct.pack_into(form, data, at, value)
    return bytes(data)


def with_zip64_locator(data):
    end = end_record(data)
    return data[:end] + b"PK\x06\x07" + bytes(16) + data[end:]


def data_start(data, k):
    """Where the k-th entry's data starts."""
    header = directory_headers(data)[k]
    local = struct.unpack_from("<I", data, header + 42)[0]
    names, extras = struct.unpack_from("<HH", data, local + 26)
    return local + 30 + names + extras


def compressed_size(data, k):
    return struct.unpack_from("<I", data, directory_headers(data)[k] + 20)[0]


STORED = score_archive(zipfile.ZIP_STORED)
DEFLATED = score_archive()
BOMB_ARCHIVE = score_archive(score=BOMB)
NOT_THE_LINE = "the compressed score "


def cases():
    """(what, archive bytes, most bytes or None, the melody or the refusal's line)."""
    deflate = zipfile.ZIP_DEFLATED
    stored = zipfile.ZIP_STORED
    score = 2  # the score's entry in score_archive
    yield "stored, after mimetype", STORED, None, MELODY
    yield "deflated", DEFLATED, None, MELODY
    yield ("the container first, as MuseScore writes it",
           archive([(CONTAINER_NAME, container("a.xml"), deflate), ("a.xml", SCORE, deflate)]),
           None, MELODY)
    yield ("the score in a folder, its path with a reference",
           archive([MIMETYPE, ("META-INF/", b"", stored),
                    (CONTAINER_NAME, container("scores/a&amp;b.musicxml"), deflate),
                    ("scores/a&b.musicxml", SCORE, deflate)]), None, MELODY)
    yield ("the first rootfile with a path",
           archive([MIMETYPE, (CONTAINER_NAME,
                               b'<container><rootfiles><rootfile/><rootfile full-path="s.xml"/>'
                               b'<rootfile full-path="s.pdf"/></rootfiles></container>', deflate),
                    ("s.pdf", b"%PDF-1.4", deflate), ("s.xml", SCORE, deflate)]), None, MELODY)
    yield ("a comment that holds the end record's signature",
           score_archive(comment=b"PK\x05\x06" + b"x" * 1000), None, MELODY)
    yield "the longest comment", score_archive(comment=b"c" * 0xFFFF), None, MELODY
    yield "a score as large as the limit", DEFLATED, len(SCORE), MELODY
    yield ("a score one byte larger than the limit", DEFLATED, len(SCORE) - 1,
           f"the score in the compressed file is larger than {len(SCORE) - 1} bytes")
    yield ("a stored score one byte larger than the limit", STORED, len(SCORE) - 1,
           f"the score in the compressed file is larger than {len(SCORE) - 1} bytes")
    yield ("an inflate bomb", BOMB_ARCHIVE, LIMIT,
           f"the score in the compressed file is larger than {LIMIT} bytes")
    yield ("an inflate bomb that says it is small",
           patched(BOMB_ARCHIVE, [(("entry", score, 24), "<I", 1000)]), LIMIT,
           f"the score in the compressed file is larger than {LIMIT} bytes")
    yield "a megabyte, far under the limit of 16 MiB", BOMB_ARCHIVE, None, MELODY

    yield ("no archive but its first bytes",
           b"PK\x03\x04" + bytes(22) + b"\x08\x00\x00\x00mimetype" + b"x" * 100, None,
           NOT_THE_LINE + "is no zip archive")
    yield "a byte after the end record", DEFLATED + b"\0", None, NOT_THE_LINE + "is no zip archive"
    yield ("an entry whose header is out of the file",
           patched(DEFLATED, [(("entry", score, 42), "<I", len(DEFLATED) + 100)]), None,
           NOT_THE_LINE + "has an entry out of the file")
    yield ("an entry whose data run past the file",
           patched(DEFLATED, [(("local", score, 28), "<H", 60000)]), None,
           NOT_THE_LINE + "has an entry out of the file")
    yield ("an entry larger than the file",
           patched(DEFLATED, [(("entry", score, 20), "<I", len(DEFLATED))]), None,
           NOT_THE_LINE + "has an entry out of the file")
    yield ("an entry whose header is no local header",
           patched(DEFLATED, [(("entry", score, 42), "<I", 0x100)]), None,
           NOT_THE_LINE + "has a broken entry")
    yield ("the directory out of the file",
           patched(DEFLATED, [(("end", 16), "<I", len(DEFLATED))]), None,
           NOT_THE_LINE + "has its directory out of the file")
    yield ("more entries than the directory holds",
           patched(DEFLATED, [(("end", 8), "<H", 4), (("end", 10), "<H", 4)]), None,
           NOT_THE_LINE + "has a broken directory")
    yield ("a directory header without its signature",
           patched(DEFLATED, [(("entry", 1, 0), "xor", 0xFF)]), None,
           NOT_THE_LINE + "has a broken directory")
    yield ("zip64 sizes", patched(DEFLATED, [(("entry", score, 24), "<I", 0xFFFFFFFF)]), None,
           NOT_THE_LINE + "is a zip64 archive, which is not read")
    yield "a zip64 locator", with_zip64_locator(DEFLATED), None, \
        NOT_THE_LINE + "is a zip64 archive, which is not read"
    yield ("encrypted", patched(DEFLATED, [(("entry", 1, 8), "<H", 1)]), None,
           NOT_THE_LINE + "has encrypted entries, which are not read")
    yield ("split across disks", patched(DEFLATED, [(("end", 4), "<H", 1)]), None,
           NOT_THE_LINE + "is split across disks")
    yield ("a score packed by bzip2", score_archive(zipfile.ZIP_BZIP2), None,
           NOT_THE_LINE + "has an entry packed by method 12: only stored and deflated entries "
           "are read")
    flipped = data_start(STORED, score) + 100
    yield ("a stored score with a byte changed",
           STORED[:flipped] + bytes([STORED[flipped] ^ 0x20]) + STORED[flipped + 1:], None,
           NOT_THE_LINE + "is damaged")
    yield ("a deflated score cut short",
           patched(DEFLATED, [(("entry", score, 20), "<I", compressed_size(DEFLATED, score) // 2)]),
           None, NOT_THE_LINE + "is damaged")
    middle = data_start(DEFLATED, score) + compressed_size(DEFLATED, score) // 2
    yield ("a deflated score with its data changed",
           DEFLATED[:middle] + bytes(8) + DEFLATED[middle + 8:], None, NOT_THE_LINE + "is damaged")
    yield ("a score shorter than its size",
           patched(DEFLATED, [(("entry", score, 24), "<I", len(SCORE) + 1)]), None,
           NOT_THE_LINE + "is damaged")
    yield ("no container", archive([MIMETYPE, ("score.musicxml", SCORE, deflate)]), None,
           NOT_THE_LINE + "holds no META-INF/container.xml")
    yield ("a container that names another entry",
           archive([MIMETYPE, (CONTAINER_NAME, container("other.xml"), deflate),
                    ("score.musicxml", SCORE, deflate)]), None,
           NOT_THE_LINE + "lacks the score that its container names")
    yield ("a container that names nothing",
           archive([MIMETYPE, (CONTAINER_NAME, b"<container><rootfiles/></container>", deflate)]),
           None, "the compressed score's container names no score")
    yield ("a broken container",
           archive([MIMETYPE, (CONTAINER_NAME, b"<container>\n<rootfiles>\n</container>",
                               deflate)]), None,
           "the compressed score's container is broken at line 3: the end tag </container> "
           "ends <rootfiles>")
    yield ("a container that declares an entity",
           archive([MIMETYPE, (CONTAINER_NAME, b"<!DOCTYPE c [<!ENTITY x 'y'>]><container/>",
                               deflate)]), None,
           "the compressed score's container is broken at line 1: a DOCTYPE with declarations of "
           "its own, which are not read")
    yield ("a broken score", score_archive(score=b"<score-partwise>\n<part>"), None,
           "the score's XML is broken at line 2: it ends inside <part>")
    yield ("a zip whose first entry is no score's",
           archive([("readme.txt", b"x", deflate), (CONTAINER_NAME, container(), deflate),
                    ("score.musicxml", SCORE, deflate)]), None,
           "the score's XML is broken at line 1: a control character, which XML does not allow")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--read", required=True)
    args = parser.parse_args()
    problems = []
    count = 0
    with tempfile.TemporaryDirectory(prefix="morsenotes-mxl-") as folder:
        for what, data, most_bytes, expected in cases():
            count += 1
            path = os.path.join(folder, f"case{count}.mxl")
            with open(path, "wb") as file:
                file.write(data)
            command = [args.read, path] + ([str(most_bytes)] if most_bytes is not None else [])
            run = subprocess.run(command, capture_output=True, check=False)
            if isinstance(expected, dict):
                got = json.loads(run.stdout) if run.returncode == 0 else run.stderr.decode()
            else:
                got = run.stderr.decode() if run.returncode == 1 else f"status {run.returncode}"
                expected += "\n"
            if got != expected:
                problems.append(f"{what}: {got!r}, not {expected!r}")
    for problem in problems:
        print(f"check_mxl: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"{count} compressed scores read or refused as they should be")


if __name__ == "__main__":
    main()
