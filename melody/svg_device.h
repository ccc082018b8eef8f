#pragma once

// The melody as one SVG picture, in millimetres. Each shape is defined the
// first time it is drawn and used by reference after that; the height is
// known at the end and written back into a field reserved at the start.

#include "channels/output_target.h"
#include "melody/decimal_text.h"
#include "melody/drawing_device.h"
#include "melody/score_heading.h"
#include "melody/shape_batch.h"
#include "melody/shape_names.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class SvgDevice final : public DrawingDevice {
public:
  // The engraving puts every line on the one page of the picture.
  static constexpr bool PagedA4 = false;

  // The picture's title is the heading's, where it has one.
  SvgDevice(OutputTarget& target, const ScoreHeading& heading);

  void BeginPage() override;
  void BeginSystem(double top) override;
  void EndSystem() override;
  void EndPage(double height) override;
  void FillShape(std::size_t shape, Point origin, double scale) override;
  // A note's use carries the id "n" and its number, for a page that marks
  // the note being played.
  void FillNote(std::size_t shape, Point origin, double scale, std::uint64_t number) override;
  void FillText(Point origin, double size, std::u32string_view text) override;
  void FillPolygon(std::span<const Point> corners, std::string_view part) override;
  void FillRectangle(Point corner, double width, double height, std::string_view part) override;
  void Finish() override;

private:
  // A use of the shape; a note's, numbered from 1, has its id.
  void PutUse(std::size_t shape, Point origin, double scale, std::uint64_t number);
  // The id of the shape at that scale, defined in the picture on first use.
  const std::string& ShapeId(std::size_t shape, double scale);

  ShapeBatch output_;
  std::uint64_t heightField_ = 0;
  std::uint64_t viewBoxHeightField_ = 0;
  ShapeNames shapeIds_;
  std::string element_;
  DecimalCache repeated_;
};
