#include "outputs/output_table.h"

#include "melody/midi_writer.h"
#include "melody/musicxml_writer.h"
#include "melody/picture_writers.h"

std::unique_ptr<MelodySink> MakeMidiWriter(OutputTarget& target, const RunRequest& request) {
  return std::make_unique<MidiWriter>(target, static_cast<int>(request.tempo));
}

std::unique_ptr<MelodySink> MakeMusicXmlWriter(OutputTarget& target, const RunRequest& request) {
  return std::make_unique<MusicXmlWriter>(target, static_cast<int>(request.tempo));
}

std::unique_ptr<MelodySink> MakeSvgWriter(OutputTarget& target, const RunRequest&) {
  return std::make_unique<SvgWriter>(target);
}

std::unique_ptr<MelodySink> MakePdfWriter(OutputTarget& target, const RunRequest&) {
  return std::make_unique<PdfWriter>(target);
}
