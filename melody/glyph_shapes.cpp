#include "melody/glyph_shapes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// A lone note's stem, in font units: as wide and as long as the pictures'
// and the font's.
constexpr int StemThickness = 13;
constexpr int StemLength = 350;

// The path moved by (dx, dy): its numbers are x and y in turn.
std::string MovedPath(std::string_view path, int dx, int dy) {
  std::string moved;
  bool isX = true;
  for (std::size_t i = 0; i < path.size();) {
    const bool negative = path[i] == '-';
    if (!negative && (path[i] < '0' || path[i] > '9')) {
      moved += path[i++];
      continue;
    }
    i += negative ? 1 : 0;
    int value = 0;
    for (; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i) {
      value = value * 10 + (path[i] - '0');
    }
    moved += std::to_string((negative ? -value : value) + (isX ? dx : dy));
    isX = !isX;
  }
  return moved;
}

// Appended piece by piece: GCC 12 at -O3 warns falsely of an overlap where a
// string is prefixed.
std::string Rectangle(int left, int bottom, int right, int top) {
  std::string path;
  const std::array<std::pair<int, int>, 4> corners{
      {{left, bottom}, {right, bottom}, {right, top}, {left, top}}};
  char command = 'M';
  for (const auto& [x, y] : corners) {
    path += command;
    path += std::to_string(x);
    path += ' ';
    path += std::to_string(y);
    command = 'L';
  }
  path += 'Z';
  return path;
}

// A lone note as one path: its head, its stem, up on the head's right or
// down on its left, and an eighth's flag at the stem's free end.
std::string LoneNotePath(bool half, bool stemDown) {
  const GlyphShape& head = Shapes[IndexOf(half ? "part_head_white" : "part_head_black")];
  std::string path(head.path);
  if (stemDown) {
    path += Rectangle(0, -StemLength, StemThickness, 0);
    if (!half) {
      path += MovedPath(Shapes[IndexOf("part_flag_down")].path, StemThickness, -StemLength);
    }
  } else {
    path += Rectangle(head.advance - StemThickness, 0, head.advance, StemLength);
    if (!half) {
      path += MovedPath(Shapes[IndexOf("part_flag_up")].path, head.advance, StemLength);
    }
  }
  return path;
}

constexpr std::size_t LoneNotes = 4;

// The shapes of the data, then the lone notes composed of them, with their
// bounds: worked out at the first use, too many steps for every compiler's
// constant evaluation.
struct ShapeTable {
  std::array<std::string, LoneNotes> lonePaths;
  std::vector<GlyphShape> shapes;
  std::vector<ShapeBounds> bounds;

  ShapeTable() {
    shapes.assign(std::begin(Shapes), std::end(Shapes));
    for (std::size_t k = 0; k < LoneNotes; ++k) {
      lonePaths[k] = LoneNotePath(k / 2 == 1, k % 2 == 1);
    }
    for (const std::string& path : lonePaths) {
      shapes.push_back({"lone_note", Shapes[IndexOf("part_head_black")].advance, path});
    }
    for (const GlyphShape& shape : shapes) {
      bounds.push_back(BoundsOfPath(shape.path));
    }
  }
};

const ShapeTable& Table() {
  static const ShapeTable table;
  return table;
}

} // namespace

const GlyphShape& ShapeAt(std::size_t index) { return Table().shapes[index]; }

std::size_t LoneNoteShape(bool half, bool stemDown) {
  return std::size(Shapes) + (half ? 2 : 0) + (stemDown ? 1 : 0);
}

std::size_t ShapeNamed(std::string_view name) {
  const std::size_t index = IndexOf(name);
  if (index >= std::size(Shapes)) {
    std::abort();
  }
  return index;
}

std::size_t QuarterNoteShape() { return QuarterNote; }

StaffMeasures StaffOfShapes() { return Staff; }

ShapeBounds BoundsOf(std::size_t index) { return Table().bounds[index]; }
