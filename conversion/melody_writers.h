#pragma once

// The melody writers that a run with a direction asks for, each on the
// target of its file, handed the melody's events for as long as they live.

#include "channels/channel_target.h"
#include "melody/midi_writer.h"
#include "melody/musicxml_writer.h"
#include "melody/picture_writers.h"

#include <optional>

class MelodyWriters {
public:
  // Every output named by the request must be open and emptied: each
  // writer puts its file's head at once.
  MelodyWriters();
  ~MelodyWriters();
  MelodyWriters(const MelodyWriters&) = delete;
  MelodyWriters& operator=(const MelodyWriters&) = delete;

private:
  std::optional<ChannelTarget> midiTarget_;
  std::optional<MidiWriter> midi_;
  std::optional<ChannelTarget> musicXmlTarget_;
  std::optional<MusicXmlWriter> musicXml_;
  std::optional<ChannelTarget> svgTarget_;
  std::optional<SvgWriter> svg_;
  std::optional<ChannelTarget> pdfTarget_;
  std::optional<PdfWriter> pdf_;
};
