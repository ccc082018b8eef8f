#pragma once

// The glyphs of the text font as text_outlines.bin holds them (its layout is
// told in tools/make_text_font.py), read in place: each glyph's advance and
// its record, a simple TrueType glyph that a font program takes as it is,
// and the tables that a font program of some of them needs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class TextOutlines {
public:
  // The outlines in `bytes`; none where they are not whole or not those of
  // the font that text_metrics.h measures.
  static std::optional<TextOutlines> Read(std::string_view bytes);

  std::size_t GlyphCount() const { return count_; }
  // In the font's units.
  std::uint16_t Advance(std::size_t glyph) const;
  // Empty for a glyph without contours, such as the space.
  std::string_view Record(std::size_t glyph) const;

  // The head table, its checksum adjustment 0; hhea, maxp and post, which a
  // font program of some of the glyphs gives their counts.
  std::string_view head;
  std::string_view hhea;
  std::string_view maxp;
  std::string_view post;

private:
  std::uint32_t End(std::size_t glyph) const;

  std::size_t count_ = 0;
  std::string_view advances_;
  std::string_view ends_;
  std::string_view records_;
};

// The big-endian number of `size` bytes at `offset`, as TrueType writes its
// numbers.
std::uint32_t BigEndian(std::string_view bytes, std::size_t offset, std::size_t size);
