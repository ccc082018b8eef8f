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

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct RunRequest;

// What makes an output: a melody writer, one that keeps the layout of the
// pictures, the one engraving that draws every picture, or the key, which
// takes the words' Morse, not the melody.
enum class OutputMaker { MelodyWriter, LaidOutWriter, Picture, Key };

struct OutputRow {
  // The long option that names the output's file, and its line in the usage
  // text; every further output goes with --to-notes.
  std::string_view option;
  std::string_view usage;
  // The format writes back into what it has put (a size, an offset table),
  // so its target must be a regular file.
  bool writesBack;
  OutputMaker maker;
  // The melody writer that makes it, given its target, the request and the
  // run's engraving, which a writer that keeps the layout follows; or the
  // picture device, which the one engraving of the run draws on, with its
  // pages A4 or one as tall as the lines need. Neither for the key, which
  // takes the words' Morse, not the melody.
  std::unique_ptr<MelodySink> (*makeWriter)(OutputTarget& target, const RunRequest& request,
                                            Engraving* layout);
  std::unique_ptr<DrawingDevice> (*makeDevice)(OutputTarget& target, const RunRequest& request);
  bool pagedA4;
};

std::unique_ptr<MelodySink> MakeMidiWriter(OutputTarget& target, const RunRequest& request,
                                           Engraving* layout);
std::unique_ptr<MelodySink> MakeMusicXmlWriter(OutputTarget& target, const RunRequest& request,
                                               Engraving* layout);
std::unique_ptr<DrawingDevice> MakeSvgDevice(OutputTarget& target, const RunRequest& request);
std::unique_ptr<DrawingDevice> MakePdfDevice(OutputTarget& target, const RunRequest& request);

inline constexpr std::array<OutputRow, 5> FurtherOutputs{{
    {"midi", "also write the melody as a Standard MIDI File", true, OutputMaker::MelodyWriter,
     MakeMidiWriter, nullptr, false},
    {"musicxml", "also write the melody as a MusicXML score", false, OutputMaker::LaidOutWriter,
     MakeMusicXmlWriter, nullptr, false},
    {"svg", "also write the notes as an SVG picture", true, OutputMaker::Picture, nullptr,
     MakeSvgDevice, SvgDevice::PagedA4},
    {"pdf", "also write the notes as a PDF document", true, OutputMaker::Picture, nullptr,
     MakePdfDevice, PdfDevice::PagedA4},
    {"morse", "also write the text's plain Morse code, the puzzle's key", false, OutputMaker::Key,
     nullptr, nullptr, false},
}};

// The row of the output that `option` names.
constexpr std::size_t RowOfOption(std::string_view option) {
  std::size_t row = 0;
  while (row < FurtherOutputs.size() && FurtherOutputs[row].option != option) {
    ++row;
  }
  return row;
}
