#pragma once

// What the engraving of a melody draws on: pages in millimetres, x to the
// right and y down from the page's top left corner. Each picture format is
// one device; the engraving decides where everything goes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct Point {
  double x = 0;
  double y = 0;
};

class DrawingDevice {
public:
  virtual ~DrawingDevice() = default;

  virtual void BeginPage() = 0;
  // What is drawn until EndSystem, one system, is placed `top` millimetres
  // further down: a device that can move a group of shapes at once writes
  // the places within a system, which repeat from system to system.
  virtual void BeginSystem(double top) = 0;
  virtual void EndSystem() = 0;
  // `height` is the page's height, known once its lines are drawn.
  virtual void EndPage(double height) = 0;
  // Fills a shape of the font (see glyph_shapes.h) with its origin, on the
  // baseline, at `origin`, at `scale` millimetres a font unit.
  virtual void FillShape(std::size_t shape, Point origin, double scale) = 0;
  // A shape that shows a note: the `number`-th of the melody, from 1. A
  // device that can name it does.
  virtual void FillNote(std::size_t shape, Point origin, double scale, std::uint64_t number) {
    (void)number;
    FillShape(shape, origin, scale);
  }
  // Text in the text font (melody/text_font.h), its baseline starting at
  // `origin`, `size` millimetres to the em.
  virtual void FillText(Point origin, double size, std::u32string_view text) = 0;
  // A filled polygon of straight edges, and a filled rectangle, its top left
  // corner at `corner`; `part` names what it shows (a staff line, a stem, a
  // beam, a bar line, a rest), for a device that can say so.
  virtual void FillPolygon(std::span<const Point> corners, std::string_view part) = 0;
  virtual void FillRectangle(Point corner, double width, double height, std::string_view part) = 0;
  // After the last page: the picture is complete once this returns.
  virtual void Finish() = 0;
};
