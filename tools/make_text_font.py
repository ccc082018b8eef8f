#!/usr/bin/python3
"""Writes the text font of the pictures from Liberation Sans (Debian's
fonts-liberation2), whose widths are Arial's (Helvetica's but for a few
signs):

  melody/text_metrics.h    the characters that the font shows, by code,
                           with their advances, and the numbers of the PDF's
                           font descriptor and of the box that stands for a
                           character the font lacks
  melody/text_outlines.bin the glyphs of those characters, the box first,
                           as TrueType glyph records with every composite
                           glyph decomposed and no instructions, and the
                           tables that a font program of them needs

  make_text_font.py HEADER OUTLINES          write both
  make_text_font.py --check HEADER OUTLINES  exit 1 unless both hold what
                                             it would write

The outlines file: a line of text that says what it is, a NUL byte, then,
big-endian as TrueType is: the count of glyphs N (u16); the font's head,
hhea, maxp and post tables as a subset of its glyphs needs them (54, 36, 32
and 32 bytes; head's checksum adjustment is 0 and its locations long, maxp
counts the decomposed glyphs and no instructions, post names no glyphs);
each glyph's advance in font units (u16 each); where each glyph's record
ends, counted from the first record (u32 each); the records.
"""

import struct
import sys

FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
# The characters of the font that a text may pass through: the Latin
# letters with their marks, IPA and the spacing and combining marks, Greek,
# Cyrillic, punctuation, currency, and the symbols of text (letterlike
# symbols, number forms, arrows, mathematics, technical symbols, box
# drawing, blocks, shapes, dingbats), the Latin ligatures and U+FFFC.
RANGES = [(0x0020, 0x007E), (0x00A0, 0x036F), (0x0370, 0x052F), (0x1E00, 0x1EFF),
          (0x2000, 0x23FF), (0x2500, 0x26FF), (0xFB00, 0xFB06), (0xFFFC, 0xFFFC)]
EM = 1000


class Font:
    """The tables of a TrueType font file."""

    def __init__(self, path):
        with open(path, "rb") as file:
            data = file.read()
        count = struct.unpack(">H", data[4:6])[0]
        self.tables = {}
        for k in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * k:28 + 16 * k])
            self.tables[tag.decode("ascii")] = data[offset:offset + length]
        head = self.tables["head"]
        self.units = struct.unpack(">H", head[18:20])[0]
        glyphs = struct.unpack(">H", self.tables["maxp"][4:6])[0]
        if struct.unpack(">h", head[50:52])[0] == 0:
            self.loca = [2 * v for v in struct.unpack(f">{glyphs + 1}H", self.tables["loca"])]
        else:
            self.loca = list(struct.unpack(f">{glyphs + 1}I", self.tables["loca"]))
        metrics = struct.unpack(">H", self.tables["hhea"][34:36])[0]
        hmtx = self.tables["hmtx"]
        self.advances = [struct.unpack(">H", hmtx[4 * min(g, metrics - 1):][:2])[0]
                         for g in range(glyphs)]
        self.cmap = self._unicode_cmap()

    def _unicode_cmap(self):
        """The Windows Unicode BMP subtable, format 4, as {code: glyph}."""
        cmap = self.tables["cmap"]
        for k in range(struct.unpack(">H", cmap[2:4])[0]):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * k:12 + 8 * k])
            if (platform, encoding) == (3, 1) and struct.unpack(">H", cmap[offset:][:2])[0] == 4:
                break
        else:
            sys.exit("make_text_font.py: the font has no Unicode cmap of format 4")
        segments = struct.unpack(">H", cmap[offset + 6:offset + 8])[0] // 2

        def array(at):
            return struct.unpack(f">{segments}H", cmap[at:at + 2 * segments])

        ends = array(offset + 14)
        starts = array(offset + 16 + 2 * segments)
        deltas = array(offset + 16 + 4 * segments)
        ranges_at = offset + 16 + 6 * segments
        range_offsets = array(ranges_at)
        found = {}
        for k in range(segments):
            for code in range(starts[k], ends[k] + 1):
                if code == 0xFFFF:
                    continue
                if range_offsets[k] == 0:
                    glyph = (code + deltas[k]) & 0xFFFF
                else:
                    at = ranges_at + 2 * k + range_offsets[k] + 2 * (code - starts[k])
                    glyph = struct.unpack(">H", cmap[at:at + 2])[0]
                    glyph = (glyph + deltas[k]) & 0xFFFF if glyph else 0
                if glyph:
                    found[code] = glyph
        return found

    def contours(self, glyph):
        """The glyph's contours, each a list of (x, y, on curve), with the
        components of a composite glyph put in place."""
        record = self.tables["glyf"][self.loca[glyph]:self.loca[glyph + 1]]
        if not record:
            return []
        count = struct.unpack(">h", record[:2])[0]
        if count >= 0:
            return _simple_contours(record, count)
        contours, at = [], 10
        while True:
            flags, component = struct.unpack(">HH", record[at:at + 4])
            at += 4
            if not flags & 0x0002:
                sys.exit(f"make_text_font.py: glyph {glyph} places a component by its points")
            if flags & 0x0001:
                dx, dy = struct.unpack(">hh", record[at:at + 4])
                at += 4
            else:
                dx, dy = struct.unpack(">bb", record[at:at + 2])
                at += 2
            matrix = (1.0, 0.0, 0.0, 1.0)
            if flags & 0x0008:
                scale = struct.unpack(">h", record[at:at + 2])[0] / 16384
                matrix = (scale, 0.0, 0.0, scale)
                at += 2
            elif flags & 0x0040:
                sx, sy = struct.unpack(">hh", record[at:at + 4])
                matrix = (sx / 16384, 0.0, 0.0, sy / 16384)
                at += 4
            elif flags & 0x0080:
                matrix = tuple(v / 16384 for v in struct.unpack(">hhhh", record[at:at + 8]))
                at += 8
            a, b, c, d = matrix
            for contour in self.contours(component):
                contours.append([(round(a * x + c * y + dx), round(b * x + d * y + dy), on)
                                 for x, y, on in contour])
            if not flags & 0x0020:
                return contours


def _simple_contours(record, count):
    ends = struct.unpack(f">{count}H", record[10:10 + 2 * count])
    at = 10 + 2 * count
    at += 2 + struct.unpack(">H", record[at:at + 2])[0]
    points = ends[-1] + 1 if count else 0
    flags = []
    while len(flags) < points:
        flag = record[at]
        at += 1
        flags.append(flag)
        if flag & 0x08:
            flags += [flag] * record[at]
            at += 1

    def coordinates(short, same):
        nonlocal at
        values, value = [], 0
        for flag in flags:
            if flag & short:
                value += record[at] if flag & same else -record[at]
                at += 1
            elif not flag & same:
                value += struct.unpack(">h", record[at:at + 2])[0]
                at += 2
            values.append(value)
        return values

    xs = coordinates(0x02, 0x10)
    ys = coordinates(0x04, 0x20)
    contours, start = [], 0
    for end in ends:
        contours.append([(xs[k], ys[k], flags[k] & 1) for k in range(start, end + 1)])
        start = end + 1
    return contours


def simple_record(contours):
    """A simple glyph record of the contours, without instructions, its
    flags repeated where they can be and each coordinate in a byte where it
    fits."""
    points = [point for contour in contours for point in contour]
    if not points:
        return b""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    record = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for contour in contours:
        end += len(contour)
        record += struct.pack(">H", end)
    record += struct.pack(">H", 0)
    flags, x_bytes, y_bytes = [], b"", b""
    previous = (0, 0)
    for x, y, on in points:
        flag = 0x01 if on else 0
        for delta, short, same, axis in ((x - previous[0], 0x02, 0x10, 0),
                                         (y - previous[1], 0x04, 0x20, 1)):
            if delta == 0:
                flag |= same
                continue
            if -255 <= delta <= 255:
                flag |= short | (same if delta > 0 else 0)
                value = bytes([abs(delta)])
            else:
                value = struct.pack(">h", delta)
            if axis == 0:
                x_bytes += value
            else:
                y_bytes += value
        flags.append(flag)
        previous = (x, y)
    k = 0
    while k < len(flags):
        repeats = 0
        while k + repeats + 1 < len(flags) and flags[k + repeats + 1] == flags[k] and repeats < 255:
            repeats += 1
        record += bytes([flags[k] | 0x08, repeats]) if repeats else bytes([flags[k]])
        k += repeats + 1
    return record + x_bytes + y_bytes


def in_thousandths(font, units):
    return round(units * EM / font.units)


def characters(font):
    return [code for code in sorted(font.cmap) if any(low <= code <= high for low, high in RANGES)]


def outline_path(contours):
    """The box's contours as a path of straight lines."""
    path = ""
    for contour in contours:
        if not all(on for _, _, on in contour):
            sys.exit("make_text_font.py: the font's box has curves")
        path += "".join(f"{'M' if k == 0 else 'L'}{x} {y}" for k, (x, y, _) in enumerate(contour))
        path += "Z"
    return path


def version(font):
    """The version that the font's name table gives, "2.1.5"."""
    names = font.tables["name"]
    count, strings = struct.unpack(">HH", names[2:6])
    for k in range(count):
        platform, _, _, name, length, offset = struct.unpack(">6H", names[6 + 12 * k:18 + 12 * k])
        if platform == 3 and name == 5:
            text = names[strings + offset:strings + offset + length].decode("utf-16-be")
            return text.split()[1]
    sys.exit("make_text_font.py: the font names no version")


def header(font):
    codes = characters(font)
    cells = [f"{{0x{code:04X}, {in_thousandths(font, font.advances[font.cmap[code]])}}}"
             for code in codes]
    rows = [f"    {', '.join(cells[start:start + 8])},"
            for start in range(0, len(cells), 8)]
    cap_height = struct.unpack(">h", font.tables["OS/2"][88:90])[0]
    ascent, descent = struct.unpack(">hh", font.tables["hhea"][4:8])
    box = [in_thousandths(font, v) for v in struct.unpack(">hhhh", font.tables["head"][36:44])]
    return f"""#pragma once

// Generated by tools/make_text_font.py from Liberation Sans Regular
// {version(font)} (fonts-liberation2; SIL Open Font License 1.1), whose widths
// are Arial's: do not edit. Lengths are thousandths of the em where not said
// otherwise.

#include <array>
#include <cstdint>
#include <string_view>

namespace text_metrics {{

inline constexpr int Em = {EM};
inline constexpr int CapHeight = {in_thousandths(font, cap_height)};
inline constexpr int Ascent = {in_thousandths(font, ascent)};
inline constexpr int Descent = {in_thousandths(font, descent)};
// The box of all glyphs: left, bottom, right, top.
inline constexpr std::array<int, 4> FontBox = {{{box[0]}, {box[1]}, {box[2]}, {box[3]}}};

// The box that stands for a character the font lacks, glyph 0 of the
// outlines: its advance, and its outline as straight lines in the font's
// own units, UnitsPerEm to the em, y up from the baseline.
inline constexpr int BoxWidth = {in_thousandths(font, font.advances[0])};
inline constexpr int UnitsPerEm = {font.units};
inline constexpr std::string_view BoxOutline =
    "{outline_path(font.contours(0))}";

struct Character {{
  char16_t code;
  std::uint16_t width;
}};

// The characters that the font shows, by code; the k-th is the glyph k + 1
// of text_outlines.bin.
// clang-format off
inline constexpr std::array<Character, {len(codes)}> Characters = {{{{
""" + "\n".join(rows) + """
}};
// clang-format on

} // namespace text_metrics
"""


def outlines(font):
    glyphs = [0] + [font.cmap[code] for code in characters(font)]
    records = [simple_record(font.contours(glyph)) for glyph in glyphs]
    points = max(sum(len(c) for c in font.contours(g)) for g in glyphs)
    contours = max(len(font.contours(g)) for g in glyphs)
    head = bytearray(font.tables["head"][:54])
    head[8:12] = bytes(4)
    head[50:52] = struct.pack(">h", 1)
    hhea = font.tables["hhea"][:36]
    # Version 1.0 with the decomposed glyphs' largest counts, one zone and
    # no instructions.
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), points, contours, 0, 0, 1,
                       0, 0, 0, 0, 0, 0, 0, 0)
    post = struct.pack(">I", 0x00030000) + font.tables["post"][4:16] + bytes(16)
    ends, end = [], 0
    for record in records:
        end += len(record)
        ends.append(end)
    text = (f"The glyphs of Liberation Sans Regular {version(font)} (fonts-liberation2; SIL Open "
            "Font License 1.1) for the text of the pictures of morsenotes, written by "
            "tools/make_text_font.py\n")
    return (text.encode("ascii") + b"\0" + struct.pack(">H", len(glyphs)) + bytes(head) + hhea
            + maxp + post + struct.pack(f">{len(glyphs)}H", *(font.advances[g] for g in glyphs))
            + struct.pack(f">{len(ends)}I", *ends) + b"".join(records))


def main():
    arguments = sys.argv[1:]
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    font = Font(FONT)
    wanted = [header(font).encode("ascii"), outlines(font)]
    for path, data in zip(arguments, wanted):
        if check:
            with open(path, "rb") as file:
                if file.read() != data:
                    sys.exit(f"{path} is not what tools/make_text_font.py writes")
        else:
            with open(path, "wb") as file:
                file.write(data)


if __name__ == "__main__":
    main()
