#include "melody/glyph_shapes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

namespace {

constexpr GlyphShape Shapes[] = {
#define STAFF(space, top)
#define SHAPE(name, advance, path) GlyphShape{name, advance, path},
#include "font/noty_shapes.def"
#undef SHAPE
#undef STAFF
};

constexpr StaffMeasures Staff =
#define STAFF(space, top) StaffMeasures{space, top};
#define SHAPE(name, advance, path)
#include "font/noty_shapes.def"
#undef SHAPE
#undef STAFF

    // The numbers of a path are the coordinates of its points, x and y in turn.
    constexpr ShapeBounds BoundsOfPath(std::string_view path) {
  ShapeBounds bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  bool isX = true;
  for (std::size_t i = 0; i < path.size();) {
    const bool negative = path[i] == '-';
    if (!negative && (path[i] < '0' || path[i] > '9')) {
      ++i;
      continue;
    }
    i += negative ? 1 : 0;
    int value = 0;
    for (; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i) {
      value = value * 10 + (path[i] - '0');
    }
    value = negative ? -value : value;
    if (isX) {
      bounds.left = std::min(bounds.left, value);
      bounds.right = std::max(bounds.right, value);
    } else {
      bounds.bottom = std::min(bounds.bottom, value);
      bounds.top = std::max(bounds.top, value);
    }
    isX = !isX;
  }
  return bounds;
}

// Worked out at the first use: too many steps for every compiler's
// constant evaluation.
const std::array<ShapeBounds, std::size(Shapes)>& ShapeBoundsTable() {
  static const std::array<ShapeBounds, std::size(Shapes)> table = [] {
    std::array<ShapeBounds, std::size(Shapes)> bounds{};
    for (std::size_t i = 0; i < bounds.size(); ++i) {
      bounds[i] = BoundsOfPath(Shapes[i].path);
    }
    return bounds;
  }();
  return table;
}

constexpr std::size_t IndexOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(Shapes); ++i) {
    if (Shapes[i].name == name) {
      return i;
    }
  }
  return std::size(Shapes);
}

constexpr std::size_t QuarterNote = IndexOf("quarter_note");
static_assert(QuarterNote < std::size(Shapes));

} // namespace

const GlyphShape& ShapeAt(std::size_t index) { return Shapes[index]; }

std::size_t ShapeNamed(std::string_view name) {
  const std::size_t index = IndexOf(name);
  if (index >= std::size(Shapes)) {
    std::abort();
  }
  return index;
}

std::size_t QuarterNoteShape() { return QuarterNote; }

StaffMeasures StaffOfShapes() { return Staff; }

ShapeBounds BoundsOf(std::size_t index) { return ShapeBoundsTable()[index]; }
