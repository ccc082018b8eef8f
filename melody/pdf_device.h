#pragma once

// The melody as a PDF document of A4 portrait pages, written as it is
// drawn: each page and its content stream go out when the page ends, the
// shapes as form objects, the text font, the page tree and the table of
// object offsets at the end. That table is all that grows with the melody,
// with the text font's few bytes for each character that the text uses.

#include "channels/output_target.h"
#include "melody/decimal_text.h"
#include "melody/drawing_device.h"
#include "melody/pdf_text_font.h"
#include "melody/score_heading.h"
#include "melody/shape_batch.h"
#include "melody/shape_names.h"
#include "melody/text_outlines.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PdfDevice final : public DrawingDevice {
public:
  // The engraving fills A4 pages one after another.
  static constexpr bool PagedA4 = true;

  // The document's title is the heading's, where it has one.
  PdfDevice(OutputTarget& target, const ScoreHeading& heading);

  void BeginPage() override;
  void BeginSystem(double top) override;
  void EndSystem() override;
  void EndPage(double height) override;
  void FillShape(std::size_t shape, Point origin, double scale) override;
  void FillText(Point origin, double size, std::u32string_view text) override;
  void FillPolygon(std::span<const Point> corners, std::string_view part) override;
  void FillRectangle(Point corner, double width, double height, std::string_view part) override;
  void Finish() override;

private:
  // The resource name of the shape at that scale.
  const std::string& ShapeName(std::size_t shape, double scale);
  // Starts object `number` here.
  void BeginObject(std::uint32_t number);
  std::uint32_t NewObject();
  void WriteShapes();
  std::uint32_t WriteTextFont();
  // A stream object of the bytes, `entries` more of its dictionary's.
  std::uint32_t WriteStream(std::string_view bytes, std::string_view entries);
  std::uint32_t WriteInformation();
  void WritePageTree();
  void WriteOffsetTable(std::uint32_t information);

  ShapeBatch output_;
  TextOutlines outlines_;
  PdfTextFont textFont_;
  std::string title_;
  // Where each object starts, indexed by its number less one.
  std::vector<std::uint64_t> offsets_;
  std::uint32_t pageCount_ = 0;
  std::uint64_t contentStart_ = 0;
  std::uint32_t lengthObject_ = 0;
  ShapeNames shapeNames_;
  std::string operators_;
  DecimalCache repeated_;
};
