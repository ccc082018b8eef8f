#!/usr/bin/env python3
"""Checks a MusicXML score against the melody it should hold.

    check_musicxml.py [--musescore MSCORE] FILE MELODY

The score itself: well-formed XML 1.0 in UTF-8 (parsed by expat), the
DOCTYPE of a partwise MusicXML 3.1 score, the part "Morse" with its
instrument, the treble clef, no key, no time signature shown, the tempo as a
metronome mark and a sound, one measure for each bar numbered from 1, every
note's pitch, value and stem, the half rests, the words above the staff,
and the final light-heavy bar line.

With --musescore, MuseScore 3 imports the score without a message of error
and exports MIDI, PDF and MusicXML in one run: its MIDI has the tempo and
every note at our onset and pitch, and its MusicXML the same measures,
notes, rests and words. Its stems are left out of that comparison: it gives
a beamed group of eighths one direction, and for a note alone its own rule
is ours, so its stems could not show whether it read ours; the score's own
stems are checked against the rule above.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import mido

import melody_description as md

DOCTYPE = ('<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" '
           '"http://www.musicxml.org/dtds/partwise.dtd">')
VALUE_QUARTERS = {"eighth": 0.5, "half": 2.0}


def fail(message):
    sys.exit(f"check_musicxml: {message}")


def expected_measures(melody, with_stems):
    """Each bar as its notes, rests and words, in the order of their time."""
    measures = []
    for bar in melody.bars:
        items = []
        marks = iter(md.beams_and_stems([value for kind, value in bar if kind == "note"]))
        for kind, value in bar:
            if kind == "note":
                degree = md.degree(value)
                value_name = "half" if md.is_half(value) else "eighth"
                beam, stem = next(marks)
                items.append(("note", md.STEPS[degree], md.OCTAVES[degree], value_name,
                              VALUE_QUARTERS[value_name])
                             + ((stem, beam) if with_stems else ()))
            else:
                text = md.xml_text(value)
                if text:
                    items.append(("words", text))
        if not any(item[0] == "note" for item in items):
            items.append(("rest", "half", 2.0))
        measures.append(items)
    return measures


def text_of(element, path):
    found = element.find(path)
    return None if found is None else found.text


def measures_of(part, with_stems):
    """The measures' numbers, their items, and their bar lines."""
    numbers, measures, bar_lines = [], [], []
    divisions = None
    for measure in part.findall("measure"):
        numbers.append(measure.get("number"))
        items = []
        for element in measure:
            if element.tag == "attributes" and element.find("divisions") is not None:
                divisions = int(element.find("divisions").text)
            elif element.tag == "direction":
                items += [("words", words.text or "")
                          for words in element.iter("words")]
            elif element.tag == "note":
                quarters = int(text_of(element, "duration")) / divisions
                if element.find("rest") is not None:
                    items.append(("rest", text_of(element, "type"), quarters))
                else:
                    items.append(("note", text_of(element, "pitch/step"),
                                  int(text_of(element, "pitch/octave")),
                                  text_of(element, "type"), quarters)
                                 + ((text_of(element, "stem"), text_of(element, "beam[@number='1']"))
                                    if with_stems else ()))
            elif element.tag == "barline":
                bar_lines.append((len(measures), element.get("location"),
                                  text_of(element, "bar-style")))
        measures.append(items)
    return numbers, measures, bar_lines


def check_measures(part, melody, source, with_stems):
    numbers, measures, bar_lines = measures_of(part, with_stems)
    expected = expected_measures(melody, with_stems)
    if numbers != [str(n) for n in range(1, len(expected) + 1)]:
        fail(f"{source}: measure numbers {numbers}, not 1 to {len(expected)}")
    for number, (got, want) in enumerate(zip(measures, expected), start=1):
        if got != want:
            fail(f"{source}: measure {number} holds {got}, not {want}")
    if bar_lines != [(len(expected) - 1, "right", "light-heavy")]:
        fail(f"{source}: bar lines {bar_lines}, not the final light-heavy one")


def system_starts(part):
    """The indexes of the measures that start a new system."""
    return {index for index, measure in enumerate(part.findall("measure"))
            if any(p.get("new-system") == "yes" for p in measure.findall("print"))}


def check_system_breaks(part, melody, source, exact):
    """Each line break of the text starts a system: exactly those in our
    score; among the systems of a notation program's own layout in its."""
    starts = system_starts(part)
    if (starts != melody.line_starts) if exact else not melody.line_starts <= starts:
        fail(f"{source}: systems start at the measures {sorted(starts)}, "
             f"not {sorted(melody.line_starts)}")


def check_first_measure(part, source, with_time):
    attributes = part.find("measure/attributes")
    if attributes is None:
        fail(f"{source}: no attributes in the first measure")
    if text_of(attributes, "clef/sign") != "G" or text_of(attributes, "clef/line") != "2":
        fail(f"{source}: no treble clef")
    if text_of(attributes, "key/fifths") != "0":
        fail(f"{source}: a key with sharps or flats")
    if with_time:
        time = attributes.find("time")
        if time is None or time.get("print-object") != "no" or len(time) != 1 \
                or time[0].tag != "senza-misura":
            fail(f"{source}: the time is not an unshown senza-misura")


def check_tempo(part, tempo, source):
    marks = [(text_of(d, "direction-type/metronome/beat-unit"),
              text_of(d, "direction-type/metronome/per-minute"),
              d.find("sound").get("tempo") if d.find("sound") is not None else None)
             for d in part.iter("direction") if d.find("direction-type/metronome") is not None]
    if marks != [("quarter", str(tempo), str(tempo))]:
        fail(f"{source}: tempo marks {marks}, not a quarter at {tempo}")


def check_title(root, melody, source):
    title = root.findtext("work/work-title")
    expected = md.xml_text(melody.title) if melody.title else None
    if title != expected:
        fail(f"{source}: title {title!r}, not {expected!r}")


def check_own_score(path, melody):
    with open(path, "rb") as file:
        data = file.read()
    try:
        text = data.decode("utf-8")
        root = ElementTree.fromstring(data)
    except (UnicodeDecodeError, ElementTree.ParseError) as error:
        fail(f"{path}: not well-formed: {error}")
    if not text.startswith('<?xml version="1.0" encoding="UTF-8"') or DOCTYPE not in text:
        fail(f"{path}: no XML declaration and DOCTYPE of a partwise MusicXML 3.1 score")
    if root.tag != "score-partwise" or root.get("version") != "3.1":
        fail(f"{path}: root {root.tag} version {root.get('version')}")
    score_parts = root.findall("part-list/score-part")
    if len(score_parts) != 1 or text_of(score_parts[0], "part-name") != "Morse" \
            or score_parts[0].find("score-instrument/instrument-name") is None:
        fail(f"{path}: not one part named Morse with its instrument")
    check_title(root, melody, path)
    software = root.findtext("identification/encoding/software") or ""
    if not software.startswith("morsenotes "):
        fail(f"{path}: the encoding names the software {software!r}")
    program = score_parts[0].findtext("midi-instrument/midi-program")
    if program != str(melody.instrument):
        fail(f"{path}: MIDI program {program}, not {melody.instrument}")
    parts = root.findall("part")
    if len(parts) != 1 or parts[0].get("id") != score_parts[0].get("id"):
        fail(f"{path}: not one part of the part list")
    check_first_measure(parts[0], path, with_time=True)
    check_tempo(parts[0], melody.tempo, path)
    check_system_breaks(parts[0], melody, path, exact=True)
    check_measures(parts[0], melody, path, with_stems=True)


def run_musescore(musescore, score, outputs, folder):
    """One run of MuseScore imports the score and exports every output, named
    in a job file."""
    job = os.path.join(folder, "job.json")
    with open(job, "w", encoding="utf-8") as file:
        json.dump([{"in": score, "out": outputs}], file)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder,
                       XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder, XDG_CACHE_HOME=folder,
                       XDG_RUNTIME_DIR=folder)
    run = subprocess.run([musescore, "-j", job], env=environment, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, timeout=300, check=False)
    # MuseScore exits 0 even when it cannot read the score.
    if run.returncode != 0 or "Error" in run.stdout or "not a valid" in run.stdout:
        fail(f"MuseScore on {score}: status {run.returncode}:\n{run.stdout}")
    for output in outputs:
        if not os.path.exists(output) or not os.path.getsize(output):
            fail(f"MuseScore wrote no {output}")


def check_musescore_midi(path, melody):
    midi = mido.MidiFile(path)
    notes, tempos, programs = [], [], set()
    for track in midi.tracks:
        time = 0
        sounding = {}
        for message in track:
            time += message.time
            if message.type == "set_tempo":
                tempos.append(message.tempo)
            elif message.type == "program_change":
                programs.add(message.program)
            elif message.type == "note_on" and message.velocity > 0:
                sounding[message.note] = time
            elif message.type in ("note_on", "note_off") and message.note in sounding:
                onset = sounding.pop(message.note)
                notes.append((onset * 480 // midi.ticks_per_beat, message.note,
                              (time - onset) * 480 // midi.ticks_per_beat))
    if tempos != [md.microseconds_per_quarter(melody.tempo)]:
        fail(f"MuseScore's MIDI has the tempos {tempos}")
    if programs != {melody.instrument - 1}:
        fail(f"MuseScore's MIDI has the programs {programs}")
    expected, _ = md.timeline(melody)
    onsets = [(onset, key) for onset, key, _ in sorted(notes)]
    if onsets != [(onset, key) for onset, key, _ in expected]:
        fail(f"MuseScore's MIDI has the notes {sorted(notes)}, not {expected}")
    # MuseScore ends each note a tick early.
    for (onset, key, ticks), (_, _, length) in zip(expected, sorted(notes)):
        if length not in (ticks - 1, ticks):
            fail(f"MuseScore's MIDI holds the note {key} at {onset} for {length} ticks")


def check_in_musescore(musescore, path, melody):
    with tempfile.TemporaryDirectory(prefix="morsenotes-musescore-") as folder:
        outputs = {kind: os.path.join(folder, "score." + kind) for kind in ("mid", "pdf", "musicxml")}
        run_musescore(musescore, os.path.abspath(path), list(outputs.values()), folder)
        check_musescore_midi(outputs["mid"], melody)
        with open(outputs["pdf"], "rb") as pdf:
            if not pdf.read(5) == b"%PDF-":
                fail("MuseScore's PDF is no PDF")
        exported = ElementTree.parse(outputs["musicxml"]).getroot()
        check_title(exported, melody, "MuseScore's MusicXML")
        part = exported.find("part")
        check_first_measure(part, "MuseScore's MusicXML", with_time=False)
        check_tempo(part, melody.tempo, "MuseScore's MusicXML")
        check_system_breaks(part, melody, "MuseScore's MusicXML", exact=False)
        # MuseScore keeps our stems and beams: its rendering is ours.
        check_measures(part, melody, "MuseScore's MusicXML", with_stems=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--musescore", help="MuseScore 3 to import the score")
    parser.add_argument("score")
    parser.add_argument("melody")
    args = parser.parse_args()
    melody = md.read(args.melody)
    check_own_score(args.score, melody)
    if args.musescore:
        check_in_musescore(args.musescore, args.score, melody)


if __name__ == "__main__":
    main()
