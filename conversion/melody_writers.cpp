/*
 * Builds a target and a writer for each melody output that the request names, and adds each writer
 * to the melody.
 */
#include "conversion/melody_writers.h"

#include "conversion/companions.h"
#include "conversion/run_files.h"
#include "conversion/run_request.h"

namespace {

// The score and the MIDI file have a tempo; the pictures none.
template <typename Writer, typename... Settings>
void Start(const std::optional<std::string>& name, TextChannel& channel,
           std::optional<ChannelTarget>& target, std::optional<Writer>& writer,
           Settings... settings) {
  if (!name) {
    return;
  }
  // Target before writer, since the writer is built on it.
  target.emplace(channel, *name);
  writer.emplace(*target, settings...);
  Melody.Add(*writer);
}

} // namespace

MelodyWriters::MelodyWriters() {
  int tempo = static_cast<int>(Request.tempo);
  Start(Request.midi, MidiFile, midiTarget_, midi_, tempo);
  Start(Request.musicXml, MusicXmlFile, musicXmlTarget_, musicXml_, tempo);
  Start(Request.svg, SvgFile, svgTarget_, svg_);
  Start(Request.pdf, PdfFile, pdfTarget_, pdf_);
}

// This body runs before the members are destroyed, so the writers leave the melody first.
MelodyWriters::~MelodyWriters() { Melody.Clear(); }
