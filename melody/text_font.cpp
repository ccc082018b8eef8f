/*
 * Looks up a character's glyph number and advance in the sorted table of text_metrics, by index
 * for printable ASCII and by binary search for the rest, and scales summed advances to
 * millimetres.
 */
#include "melody/text_font.h"

#include "melody/text_metrics.h"

#include <algorithm>
#include <cstdint>

namespace text_font {

namespace {

// The table starts with printable ASCII in order, which most text is.
constexpr char32_t FirstCode = 0x20;
constexpr char32_t AfterAscii = 0x7F;
static_assert([] {
  for (char32_t code = FirstCode; code < AfterAscii; ++code) {
    if (text_metrics::Characters[code - FirstCode].code != code) {
      return false;
    }
  }
  return true;
}());

} // namespace

Glyph GlyphOf(char32_t character) {
  if (character >= FirstCode && character < AfterAscii) {
    // Number 0 is kept for the box, so numbers run one ahead of the table: 'A', 0x41, is entry 33
    // and glyph 34.
    const std::size_t k = character - FirstCode;
    return {k + 1, text_metrics::Characters[k].width};
  }
  const auto* found = std::lower_bound(
      text_metrics::Characters.begin(), text_metrics::Characters.end(), character,
      [](const text_metrics::Character& entry, char32_t code) { return entry.code < code; });
  if (found == text_metrics::Characters.end() || found->code != character) {
    return {0, text_metrics::BoxWidth};
  }
  return {static_cast<std::size_t>(found - text_metrics::Characters.begin()) + 1, found->width};
}

double Width(std::u32string_view text, double size) {
  // Whole units are summed and scaled once, so no rounding builds up over a long text.
  std::int64_t units = 0;
  for (char32_t character : text) {
    units += Advance(character);
  }
  return static_cast<double>(units) * size / text_metrics::Em;
}

double SizeForCapHeight(double capHeight) {
  return capHeight * text_metrics::Em / text_metrics::CapHeight;
}

} // namespace text_font
