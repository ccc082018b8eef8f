#pragma once

// The text font of a PDF document, a subset of the glyphs of the text font
// (text_font.h) embedded as a TrueType font program. Each character gets its
// code, two bytes, the first time it is set, and each glyph its number in
// the subset the first time a character shows it, so that a page's text can
// be written at once; the font's parts are made at the end, from what the
// pages used. A character that the font lacks shows the font's box and keeps
// a code of its own, so that the text reads back as it was.

#include "melody/text_outlines.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PdfTextFont {
public:
  explicit PdfTextFont(const TextOutlines& outlines);

  // Appends the character's code in hexadecimal, four digits.
  void AppendCode(char32_t character, std::string& hex);

  // "ABCDEF+LiberationSans": a tag of the subset's glyphs and the font.
  std::string Name() const;
  // The W array: each code's advance, in thousandths of the em.
  std::string Widths() const;
  // The CIDToGIDMap stream: each code's glyph in the subset, two bytes.
  std::string GlyphsOfCodes() const;
  // The ToUnicode CMap: each code's character.
  std::string CharactersOfCodes() const;
  // The TrueType font program of the subset's glyphs.
  std::string Program() const;

private:
  std::uint16_t NewCode(char32_t character, std::uint16_t subsetGlyph);
  std::uint16_t SubsetGlyph(std::size_t glyph);

  const TextOutlines& outlines_;
  // By the glyph of the outlines, for a character the font shows; 0 where
  // none is given yet.
  std::vector<std::uint16_t> codeOfGlyph_;
  std::map<char32_t, std::uint16_t> codeOfLacking_;
  std::uint16_t sharedLackingCode_ = 0;
  // By code less one.
  std::vector<char32_t> characters_;
  std::vector<std::uint16_t> subsetGlyphs_;
  std::vector<std::uint16_t> widths_;
  // The glyph of the outlines of each glyph of the subset, the first the
  // box that a font program starts with.
  std::vector<std::size_t> glyphs_{0};
  std::uint16_t boxGlyph_ = 0;
};
