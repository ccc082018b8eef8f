/*
 * Gives the constructors of the outputs the common signatures that the rows of FurtherOutputs hold
 * as function pointers. The caller owns what is returned.
 */
#include "outputs/output_table.h"

#include "melody/midi_writer.h"
#include "melody/musicxml_writer.h"
#include "melody/pdf_device.h"
#include "melody/svg_device.h"
#include "melody/wav_writer.h"
#include "outputs/run_request.h"

std::unique_ptr<MelodySink> MakeMidiWriter(OutputTarget& target, const RunRequest& request) {
  return std::make_unique<MidiWriter>(target, request.heading);
}

std::unique_ptr<MelodySink> MakeWavWriter(OutputTarget& target, const RunRequest& request) {
  // The constructor puts the header at once, so the target must be ready for writing by this call.
  // The data limit stays at its default, MostDataBytes.
  return std::make_unique<WavWriter>(target, request.heading);
}

std::unique_ptr<MelodySink> MakeMusicXmlWriter(OutputTarget& target, const RunRequest& request,
                                               Engraving& layout) {
  return std::make_unique<MusicXmlWriter>(target, request.heading, &layout);
}

std::unique_ptr<DrawingDevice> MakeSvgDevice(OutputTarget& target, const RunRequest& request) {
  return std::make_unique<SvgDevice>(target, request.heading);
}

std::unique_ptr<DrawingDevice> MakePdfDevice(OutputTarget& target, const RunRequest& request) {
  return std::make_unique<PdfDevice>(target, request.heading);
}

std::unique_ptr<KeyWriter> MakeKeyWriter(TextChannel& file, const RunRequest& request) {
  // Without a notation in the request the key is in slashes, which KeyWriter::Put writes through
  // unchanged.
  return std::make_unique<KeyWriter>(file, request.notation.value_or(MorseNotation::Slashes));
}
