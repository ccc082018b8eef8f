/*
 * Gives each character of the text a two-byte code and builds a TrueType font of just the glyphs
 * used, with the maps that a PDF needs to draw and read back the codes. AppendCode does the
 * collecting: codes run from 1 in order of first use, and characters_, subsetGlyphs_ and widths_
 * hold the entries of a code at its number less one. The other public methods turn that state into
 * text or bytes, so they have to be called after the last AppendCode, or they would disagree with
 * the codes already written.
 */
#include "melody/pdf_text_font.h"

#include "melody/text_font.h"
#include "melody/text_metrics.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// Two bytes hold no higher code, and 0 is kept to mean "no code yet". With 1000 characters in the
// font, 64534 codes would be left for lacking ones, and the shared code would be the last, 65535.
constexpr std::size_t MostCodes = 0xFFFF;
// Codes enough are kept for every character that the font shows; beyond
// the rest, the characters that it lacks share one code, read back as
// U+FFFD.
constexpr std::size_t LackingCodes = MostCodes - text_metrics::Characters.size() - 1;
constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Writes four digits and drops higher bits, so a larger character has to be split into surrogates
// first: 0x41 gives "0041".
void AppendHex(std::uint32_t value, std::string& out) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += HexDigits[(value >> shift) & 0xF];
  }
}

void AppendBig(std::uint32_t value, std::size_t size, std::string& out) {
  for (std::size_t k = size; k-- > 0;) {
    out += static_cast<char>((value >> (8 * k)) & 0xFF);
  }
}

// Overwrites bytes in place, unlike AppendBig; offset + size must lie within the string, as
// nothing checks it.
void SetBig(std::uint32_t value, std::size_t size, std::string& out, std::size_t offset) {
  for (std::size_t k = 0; k < size; ++k) {
    out[offset + k] = static_cast<char>((value >> (8 * (size - 1 - k))) & 0xFF);
  }
}

// The sum of the big-endian words of the bytes, padded with zeros.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t i = at + k;
      word = (word << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U);
    }
    // The sum is meant to wrap at 32 bits. The bytes 01 02 03 04 05 count as 01020304 + 05000000 =
    // 06020304.
    sum += word;
  }
  return sum;
}

// The outer remainder keeps a whole word from gaining four zeros: 5 bytes gain 3, 8 gain none.
void PadToWord(std::string& bytes) { bytes.append((4 - bytes.size() % 4) % 4, '\0'); }

// The character in UTF-16BE, in hexadecimal; U+FFFD for what is no Unicode
// scalar value, or U+0000, which stands for a byte that has no character.
void AppendUtf16Hex(char32_t character, std::string& out) {
  if (character == 0 || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) {
    character = ReplacementCharacter;
  }
  if (character >= 0x10000) {
    const std::uint32_t above = character - 0x10000;
    AppendHex(0xD800 + (above >> 10), out);
    AppendHex(0xDC00 + (above & 0x3FF), out);
  } else {
    AppendHex(character, out);
  }
}

} // namespace

PdfTextFont::PdfTextFont(const TextOutlines& outlines)
    : outlines_(outlines), codeOfGlyph_(outlines.GlyphCount(), 0) {}

// Only glyph 0, the box, is looked up, as all lacking characters share it. Other glyphs are
// appended unsearched: AppendCode asks for each just once.
std::uint16_t PdfTextFont::SubsetGlyph(std::size_t glyph) {
  if (glyph == 0 && boxGlyph_ != 0) {
    return boxGlyph_;
  }
  const auto number = static_cast<std::uint16_t>(glyphs_.size());
  glyphs_.push_back(glyph);
  if (glyph == 0) {
    boxGlyph_ = number;
  }
  return number;
}

// The size after the append is the code, so the first is 1. The three lists must grow together.
std::uint16_t PdfTextFont::NewCode(char32_t character, std::uint16_t subsetGlyph) {
  characters_.push_back(character);
  subsetGlyphs_.push_back(subsetGlyph);
  widths_.push_back(static_cast<std::uint16_t>(text_font::Advance(character)));
  return static_cast<std::uint16_t>(characters_.size());
}

void PdfTextFont::AppendCode(char32_t character, std::string& hex) {
  const std::size_t glyph = text_font::GlyphOf(character).number;
  std::uint16_t code = 0;
  if (glyph != 0) {
    // The reference lets the new code be stored straight into the table, where 0 means that the
    // glyph has none.
    std::uint16_t& known = codeOfGlyph_[glyph];
    if (known == 0) {
      known = NewCode(character, SubsetGlyph(glyph));
    }
    code = known;
  } else if (const auto found = codeOfLacking_.find(character); found != codeOfLacking_.end()) {
    code = found->second;
  } else if (codeOfLacking_.size() < LackingCodes) {
    // A lacking character is drawn as the box but has a code of its own, so that copied text still
    // gives the right character.
    code = NewCode(character, SubsetGlyph(0));
    codeOfLacking_.emplace(character, code);
  } else {
    if (sharedLackingCode_ == 0) {
      sharedLackingCode_ = NewCode(ReplacementCharacter, SubsetGlyph(0));
    }
    code = sharedLackingCode_;
  }
  AppendHex(code, hex);
}

std::string PdfTextFont::Name() const {
  // The name's six-letter tag marks a subset. It is derived from the glyphs in order, so the same
  // text gives the same name.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::size_t glyph : glyphs_) {
    hash = (hash ^ glyph) * 1099511628211ULL;
  }
  std::string name;
  for (int letter = 0; letter < 6; ++letter) {
    name += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return name + "+LiberationSans";
}

std::string PdfTextFont::Widths() const {
  if (widths_.empty()) {
    return "[]";
  }
  // The leading 1 is the first code listed, and the rest follow on: widths 556 and 278 belong to
  // codes 1 and 2.
  std::string widths = "[1 [";
  for (std::size_t k = 0; k < widths_.size(); ++k) {
    widths += k % 16 == 0 ? '\n' : ' ';
    widths += std::to_string(widths_[k]);
  }
  return widths + "]]";
}

std::string PdfTextFont::GlyphsOfCodes() const {
  std::string map;
  // Two bytes for each code, found by position, so code 0 needs its entry as well; code 1 is at
  // bytes 2 and 3.
  AppendBig(0, 2, map);
  for (const std::uint16_t glyph : subsetGlyphs_) {
    AppendBig(glyph, 2, map);
  }
  return map;
}

std::string PdfTextFont::CharactersOfCodes() const {
  std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A list of characters holds at most 100.
  constexpr std::size_t Block = 100;
  for (std::size_t first = 0; first < characters_.size(); first += Block) {
    // 250 characters make blocks of 100, 100 and 50.
    const std::size_t count = std::min(Block, characters_.size() - first);
    cmap += std::to_string(count) + " beginbfchar\n";
    for (std::size_t k = first; k < first + count; ++k) {
      cmap += '<';
      AppendHex(static_cast<std::uint32_t>(k + 1), cmap);
      cmap += "> <";
      AppendUtf16Hex(characters_[k], cmap);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The tables in the order of their tags, as the table directory lists them;
// the records padded to whole words, their places in long offsets.
std::string PdfTextFont::Program() const {
  const auto count = static_cast<std::uint32_t>(glyphs_.size());
  std::string glyf;
  std::string loca;
  std::string hmtx;
  for (const std::size_t glyph : glyphs_) {
    // The offset is noted before the record is added; an empty record leaves two equal offsets,
    // which means no outline. The entry after the loop marks the end of the last glyph.
    AppendBig(static_cast<std::uint32_t>(glyf.size()), 4, loca);
    const std::string_view record = outlines_.Record(glyph);
    glyf += record;
    PadToWord(glyf);
    AppendBig(outlines_.Advance(glyph), 2, hmtx);
    // The left side bearing is the outline's least x, bytes 2 and 3 of the record. The length is
    // given because the text would otherwise end at its first zero.
    hmtx += record.empty() ? std::string_view("\0\0", 2) : record.substr(2, 2);
  }
  AppendBig(static_cast<std::uint32_t>(glyf.size()), 4, loca);
  std::string hhea(outlines_.hhea);
  // Each glyph has a full entry in hmtx, so the count of metrics here equals the count of glyphs
  // set in maxp.
  SetBig(count, 2, hhea, 34);
  std::string maxp(outlines_.maxp);
  SetBig(count, 2, maxp, 4);
  const std::array<std::pair<std::string_view, std::string>, 7> tables = {{
      {"glyf", std::move(glyf)},
      {"head", std::string(outlines_.head)},
      {"hhea", std::move(hhea)},
      {"hmtx", std::move(hmtx)},
      {"loca", std::move(loca)},
      {"maxp", std::move(maxp)},
      {"post", std::string(outlines_.post)},
  }};
  std::string program;
  AppendBig(0x00010000, 4, program);
  AppendBig(static_cast<std::uint32_t>(tables.size()), 2, program);
  // The search fields of seven tables: 4 is the largest power of two below.
  AppendBig(4 * 16, 2, program);
  // 2 is the logarithm of 4, and the next field is the rest, 7 * 16 - 64 = 48. A change in the
  // number of tables changes all three.
  AppendBig(2, 2, program);
  AppendBig(static_cast<std::uint32_t>(tables.size()) * 16 - 4 * 16, 2, program);
  // The first table follows the 12-byte head and seven 16-byte entries, at 124. The entries give
  // unpadded lengths, while the offsets step by padded ones and so match the padding in the second
  // loop.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  std::size_t headOffset = 0;
  for (const auto& [tag, table] : tables) {
    program += tag;
    AppendBig(Checksum(table), 4, program);
    AppendBig(offset, 4, program);
    AppendBig(static_cast<std::uint32_t>(table.size()), 4, program);
    if (tag == "head") {
      headOffset = offset;
    }
    offset += static_cast<std::uint32_t>((table.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, table] : tables) {
    program += table;
    PadToWord(program);
  }
  // Comes last, as the sum covers the whole font, and makes that sum come out as the constant. The
  // four bytes at 8 in head must be zero until now, for this sum and for head's own entry.
  SetBig(0xB1B0AFBA - Checksum(program), 4, program, headOffset + 8);
  return program;
}
