#include "melody/glyph_shapes.h"

#include <array>

namespace {

constexpr GlyphShape Shapes[] = {
#define SHAPE(name, advance, path) GlyphShape{name, advance, path},
#include "font/noty_shapes.def"
#undef SHAPE
};

constexpr std::size_t IndexOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(Shapes); ++i) {
    if (Shapes[i].name == name) {
      return i;
    }
  }
  return std::size(Shapes);
}

constexpr std::size_t MissingGlyph = IndexOf(".notdef");
constexpr std::size_t HalfRest = IndexOf("half_rest");
static_assert(MissingGlyph < std::size(Shapes) && HalfRest < std::size(Shapes));

constexpr std::array<std::size_t, 128> CharacterShapes = [] {
  std::array<std::size_t, 128> table{};
  for (std::size_t code = 0; code < table.size(); ++code) {
    const char character = static_cast<char>(code);
    const std::size_t index = IndexOf(std::string_view(&character, 1));
    table[code] = index < std::size(Shapes) ? index : MissingGlyph;
  }
  return table;
}();

} // namespace

const GlyphShape& ShapeAt(std::size_t index) { return Shapes[index]; }

std::size_t ShapeOfCharacter(char character) {
  const auto code = static_cast<unsigned char>(character);
  return code < CharacterShapes.size() ? CharacterShapes[code] : MissingGlyph;
}

std::size_t HalfRestShape() { return HalfRest; }
