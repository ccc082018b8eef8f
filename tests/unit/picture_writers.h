#pragma once

// For the tests: the notes as one picture, an SVG picture or a PDF
// document, each with an engraving of its own.

#include "channels/output_target.h"
#include "melody/engraving.h"
#include "melody/melody_sink.h"
#include "melody/pdf_device.h"
#include "melody/svg_device.h"

#include <string_view>

// Writes the start of its format at construction and the rest by End.
template <class Device> class PictureWriter final : public MelodySink {
public:
  explicit PictureWriter(OutputTarget& target)
      : device_(target, {}), engraving_(device_, Device::PagedA4) {}

  void Note(MelodyNote note) override { engraving_.Note(note); }
  void Words(std::string_view text) override { engraving_.Words(text); }
  void Rest() override { engraving_.Rest(); }
  void BarLine() override { engraving_.BarLine(); }
  void LineBreak() override { engraving_.LineBreak(); }
  void End() override { engraving_.End(); }

private:
  Device device_;
  Engraving engraving_;
};

using SvgWriter = PictureWriter<SvgDevice>;
using PdfWriter = PictureWriter<PdfDevice>;
