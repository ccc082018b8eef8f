#include "conversion/melody_writers.h"

#include "conversion/companions.h"
#include "conversion/run_files.h"
#include "conversion/run_request.h"

namespace {

template <typename Writer>
void Start(const std::optional<std::string>& name, TextChannel& channel,
           std::optional<ChannelTarget>& target, std::optional<Writer>& writer) {
  if (!name) {
    return;
  }
  target.emplace(channel, *name);
  writer.emplace(*target, static_cast<int>(Request.tempo));
  Melody.Add(*writer);
}

} // namespace

MelodyWriters::MelodyWriters() {
  Start(Request.midi, MidiFile, midiTarget_, midi_);
  Start(Request.musicXml, MusicXmlFile, musicXmlTarget_, musicXml_);
}

MelodyWriters::~MelodyWriters() { Melody.Clear(); }
