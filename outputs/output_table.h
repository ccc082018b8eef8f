#pragma once

// The further outputs of a run with a direction, one row each, in the order
// of the usage text: the run's files, the checks of their targets and the
// melody's writers are made from it. A new output is a row and its writer.

#include "channels/output_target.h"
#include "melody/drawing_device.h"
#include "melody/engraving.h"
#include "melody/melody_sink.h"
#include "melody/pdf_device.h"
#include "melody/svg_device.h"
#include "outputs/key_writer.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct RunRequest;

// What makes an output, one of four kinds. A melody writer takes the
// melody's events; one that keeps the layout of the pictures follows the
// run's engraving, which has each event first.
struct MelodyWriterMaker {
  std::unique_ptr<MelodySink> (*make)(OutputTarget& target, const RunRequest& request);
};
struct LaidOutWriterMaker {
  std::unique_ptr<MelodySink> (*make)(OutputTarget& target, const RunRequest& request,
                                      Engraving& layout);
};
// A picture is a device that the one engraving of the run draws on, with
// its pages A4 or one as tall as the lines need.
struct PictureMaker {
  std::unique_ptr<DrawingDevice> (*make)(OutputTarget& target, const RunRequest& request);
  bool pagedA4;
};
// The key takes the words' Morse, not the melody.
struct KeyMaker {
  std::unique_ptr<KeyWriter> (*make)(TextChannel& file, const RunRequest& request);
};
using OutputMaker = std::variant<MelodyWriterMaker, LaidOutWriterMaker, PictureMaker, KeyMaker>;

struct OutputRow {
  // The long option that names the output's file, and its line in the usage
  // text; every further output goes with --to-notes.
  std::string_view option;
  std::string_view usage;
  // The format writes back into what it has put (a size, an offset table),
  // so its target must be a regular file.
  bool writesBack;
  // It goes with --to-text too.
  bool withText;
  OutputMaker maker;
};

std::unique_ptr<MelodySink> MakeMidiWriter(OutputTarget& target, const RunRequest& request);
std::unique_ptr<MelodySink> MakeWavWriter(OutputTarget& target, const RunRequest& request);
std::unique_ptr<MelodySink> MakeMusicXmlWriter(OutputTarget& target, const RunRequest& request,
                                               Engraving& layout);
std::unique_ptr<DrawingDevice> MakeSvgDevice(OutputTarget& target, const RunRequest& request);
std::unique_ptr<DrawingDevice> MakePdfDevice(OutputTarget& target, const RunRequest& request);
std::unique_ptr<KeyWriter> MakeKeyWriter(TextChannel& file, const RunRequest& request);

inline constexpr std::array<OutputRow, 6> FurtherOutputs{{
    {"midi", "also write the melody as a Standard MIDI File", true, false,
     MelodyWriterMaker{MakeMidiWriter}},
    {"wav", "also write the melody as a WAV sound file", true, false,
     MelodyWriterMaker{MakeWavWriter}},
    {"musicxml", "also write the melody as a MusicXML score", false, false,
     LaidOutWriterMaker{MakeMusicXmlWriter}},
    {"svg", "also write the notes as an SVG picture", true, false,
     PictureMaker{MakeSvgDevice, SvgDevice::PagedA4}},
    {"pdf", "also write the notes as a PDF document", true, false,
     PictureMaker{MakePdfDevice, PdfDevice::PagedA4}},
    {"morse",
     "also write the plain Morse code, the puzzle's key\n"
     "                       (with --to-text: the Morse that was read)",
     false, true, KeyMaker{MakeKeyWriter}},
}};

// The row of the output that `option` names.
constexpr std::size_t RowOfOption(std::string_view option) {
  std::size_t row = 0;
  while (row < FurtherOutputs.size() && FurtherOutputs[row].option != option) {
    ++row;
  }
  return row;
}
