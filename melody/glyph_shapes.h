#pragma once

// The outlines of the noty font, for the pictures of the melody: the same
// data that the font script reads, compiled in.

#include <cstddef>
#include <string_view>

struct GlyphShape {
  // One character for the glyph of that character, or a name of its own.
  std::string_view name;
  // Font units, 1000 to the em.
  int advance;
  // Absolute M, L, C and Z commands in font units, y up from the baseline,
  // filled by the non-zero winding rule.
  std::string_view path;
};

// The staff that the staff glyphs carry, in font units.
struct StaffMeasures {
  int space;
  // The top line's height above the baseline.
  int topLine;
};

// The smallest rectangle that holds a shape's path, in font units.
struct ShapeBounds {
  int left;
  int bottom;
  int right;
  int top;
};

// Every shape of the font's data, in its order.
const GlyphShape& ShapeAt(std::size_t index);
StaffMeasures StaffOfShapes();
ShapeBounds BoundsOf(std::size_t index);

// The shape of that name; a name that the shapes lack stops at the first
// use, as a fault of the program.
std::size_t ShapeNamed(std::string_view name);
// The note of the tempo mark, its head's centre at its origin.
std::size_t QuarterNoteShape();
// A note that no beam joins as one shape, its head's left edge and centre
// at its origin: the head with its stem, up or down, and an eighth's flag.
std::size_t LoneNoteShape(bool half, bool stemDown);
