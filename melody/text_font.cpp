/*
 * Measures text by looking each character up in one metric table and adding up its advance, and
 * turns a height of capitals into a font size.
 */
#include "melody/text_font.h"

#include "melody/text_metrics.h"

namespace text_font {

namespace {

constexpr int EmAdvance = text_metrics::Em;

} // namespace

std::optional<unsigned char> WinAnsiByte(char32_t character) {
  for (unsigned k = 0; k < text_metrics::WinAnsi.size(); ++k) {
    // U+0000 is refused even if an entry holds 0, so it gets no byte and an em's advance.
    if (text_metrics::WinAnsi[k].character == character && character != 0) {
      return static_cast<unsigned char>(text_metrics::FirstByte + k);
    }
  }
  return std::nullopt;
}

int Advance(char32_t character) {
  if (std::optional<unsigned char> byte = WinAnsiByte(character)) {
    return text_metrics::WinAnsi[*byte - text_metrics::FirstByte].width;
  }
  return EmAdvance;
}

double Width(std::u32string_view text, double size) {
  int units = 0;
  for (char32_t character : text) {
    units += Advance(character);
  }
  // The sum stays in whole units until here; `size` is a double, so the division drops no
  // fraction.
  return units * size / text_metrics::Em;
}

double SizeForCapHeight(double capHeight) {
  return capHeight * text_metrics::Em / text_metrics::CapHeight;
}

} // namespace text_font
