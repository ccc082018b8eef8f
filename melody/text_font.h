#pragma once

// The one text font of the pictures (the words above the bars, the title,
// the tempo's "= N", the page numbers): Helvetica's widths, from one metric
// table, so that the SVG, which asks the viewer for the font, and the PDF,
// which names Helvetica in WinAnsiEncoding, place text alike.

#include <optional>
#include <string_view>

namespace text_font {

// The families that the SVG asks for, the first with Helvetica's widths.
inline constexpr std::string_view SvgFamilies = "'Nimbus Sans', Helvetica, Arial, sans-serif";

// The byte of WinAnsiEncoding that shows the character; none where the
// encoding lacks it, and the PDF draws the box.
std::optional<unsigned char> WinAnsiByte(char32_t character);

// The advance of a character in thousandths of the font size: Helvetica's,
// or an em for a character outside WinAnsiEncoding (as wide as a CJK
// character or an emoji, and as the box that stands for it in the PDF).
int Advance(char32_t character);

// The width of the text at `size` millimetres.
double Width(std::u32string_view text, double size);

// The font size whose capitals are `capHeight` millimetres tall.
double SizeForCapHeight(double capHeight);

} // namespace text_font
