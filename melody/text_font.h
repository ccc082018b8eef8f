#pragma once

// The one text font of the pictures (the words above the bars, the title,
// the tempo's "= N", the page numbers): Liberation Sans, whose widths are
// Arial's (Helvetica's but for a few signs), from the tables of
// text_metrics.h and the glyphs of
// text_outlines.bin, so that the SVG, which names the font, and the PDF,
// which embeds the glyphs it uses, place text alike. A character the font
// lacks is the font's box in both.

#include <cstddef>
#include <string_view>

namespace text_font {

// The families that the SVG asks for, all with these widths.
inline constexpr std::string_view SvgFamilies =
    "'Liberation Sans', Arimo, Arial, Helvetica, sans-serif";

struct Glyph {
  // In the outlines: from 1 for a character that the font shows, 0, the
  // box, for one that it lacks.
  std::size_t number;
  // In thousandths of the font size.
  int advance;
};

Glyph GlyphOf(char32_t character);

inline int Advance(char32_t character) { return GlyphOf(character).advance; }

// The width of the text at `size` millimetres.
double Width(std::u32string_view text, double size);

// The font size whose capitals are `capHeight` millimetres tall.
double SizeForCapHeight(double capHeight);

// The bytes of text_outlines.bin: built into the program; the web core is
// handed them before it runs.
std::string_view Outlines();

} // namespace text_font
