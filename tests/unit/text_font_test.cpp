// The text font of the pictures: its look-up of characters, its outlines
// as the program holds them, and the subset that a PDF document embeds.

#include "melody/pdf_text_font.h"
#include "melody/text_font.h"
#include "melody/text_metrics.h"
#include "melody/text_outlines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

TextOutlines BuiltIn() {
  const std::optional<TextOutlines> outlines = TextOutlines::Read(text_font::Outlines());
  if (!outlines) {
    throw std::runtime_error("the built-in outlines do not read");
  }
  return *outlines;
}

// The characters of a string of codes, four hexadecimal digits each.
std::vector<std::uint32_t> Codes(std::string_view hex) {
  std::vector<std::uint32_t> codes;
  for (std::size_t at = 0; at + 4 <= hex.size(); at += 4) {
    codes.push_back(
        static_cast<std::uint32_t>(std::stoul(std::string(hex.substr(at, 4)), nullptr, 16)));
  }
  return codes;
}

// The ToUnicode map's pairs, the code and its UTF-16BE in hexadecimal.
std::map<std::uint32_t, std::string> CharactersOfCodes(const std::string& cmap) {
  std::map<std::uint32_t, std::string> pairs;
  for (std::size_t at = cmap.find("beginbfchar\n"); at != std::string::npos;
       at = cmap.find("beginbfchar\n", at + 1)) {
    const std::size_t end = cmap.find("endbfchar", at);
    for (std::size_t line = cmap.find('<', at); line < end; line = cmap.find('<', line + 1)) {
      const std::size_t close = cmap.find('>', line);
      const std::size_t second = cmap.find('<', close);
      const std::size_t secondClose = cmap.find('>', second);
      pairs[static_cast<std::uint32_t>(
          std::stoul(cmap.substr(line + 1, close - line - 1), nullptr, 16))] =
          cmap.substr(second + 1, secondClose - second - 1);
      line = secondClose;
    }
  }
  return pairs;
}

std::uint32_t Big(std::string_view bytes, std::size_t at, std::size_t size) {
  return BigEndian(bytes, at, size);
}

TEST(TextFont, FindsEveryCharacterOfTheFontAndTheBoxForAnyOther) {
  for (std::size_t k = 0; k < text_metrics::Characters.size(); ++k) {
    const auto& entry = text_metrics::Characters[k];
    const text_font::Glyph glyph = text_font::GlyphOf(entry.code);
    EXPECT_EQ(glyph.number, k + 1) << std::hex << static_cast<unsigned>(entry.code);
    EXPECT_EQ(glyph.advance, entry.width) << std::hex << static_cast<unsigned>(entry.code);
  }
  // Controls, U+007F and the C1 controls, what lies between the font's
  // blocks, U+FFFD, and beyond the first plane, the last two above
  // characters that the font has.
  constexpr char32_t Lacking[] = {0x00,   0x1F,   0xFF7F, 0x7F,    0x80,    0x9F,
                                  0x0590, 0x4E00, 0xFFFD, 0x1F600, 0x10041, 0x10416};
  for (const char32_t lacking : Lacking) {
    const text_font::Glyph glyph = text_font::GlyphOf(lacking);
    EXPECT_EQ(glyph.number, 0U) << std::hex << static_cast<unsigned>(lacking);
    EXPECT_EQ(glyph.advance, text_metrics::BoxWidth);
  }
  EXPECT_DOUBLE_EQ(text_font::Width(U"A\u5B57", 2), (667 + 750) * 2 / 1000.0);
}

TEST(TextOutlines, ReadsTheBuiltInOutlinesAndNoneThatAreDamaged) {
  const std::string_view bytes = text_font::Outlines();
  const TextOutlines outlines = BuiltIn();
  EXPECT_EQ(outlines.GlyphCount(), text_metrics::Characters.size() + 1);
  // The space has no contours; "A" has, and its record starts with them.
  EXPECT_TRUE(outlines.Record(text_font::GlyphOf(U' ').number).empty());
  const std::string_view a = outlines.Record(text_font::GlyphOf(U'A').number);
  ASSERT_GE(a.size(), 10U);
  EXPECT_GT(Big(a, 0, 2), 0U);
  const std::size_t description = bytes.find('\0');
  for (const std::size_t size :
       {std::size_t{0}, description, description + 2, description + 100, bytes.size() - 1}) {
    EXPECT_FALSE(TextOutlines::Read(bytes.substr(0, size))) << size;
  }
  EXPECT_FALSE(TextOutlines::Read(std::string(bytes) + '\0'));
  std::string otherCount(bytes);
  otherCount[description + 2] = static_cast<char>(otherCount[description + 2] + 1);
  EXPECT_FALSE(TextOutlines::Read(otherCount));
}

class PdfTextFontTest : public ::testing::Test {
protected:
  std::string Set(std::u32string_view text) {
    std::string hex;
    for (const char32_t character : text) {
      font.AppendCode(character, hex);
    }
    return hex;
  }

  TextOutlines outlines = BuiltIn();
  PdfTextFont font{outlines};
};

// Codes and the subset's glyphs in the order characters first appear; each
// character the font lacks a code of its own, all of them one box.
TEST_F(PdfTextFontTest, GivesCodesAndGlyphsInTheOrderCharactersFirstAppear) {
  EXPECT_EQ(Set(U"ba\u5B57b"), "0001000200030001");
  EXPECT_EQ(Set(std::u32string_view(U"\U0001F600a\u5B57\0", 4)), "0004000200030005");
  const std::string map = font.GlyphsOfCodes();
  ASSERT_EQ(map.size(), 2U * 6);
  const std::vector<std::uint32_t> glyphs = {Big(map, 0, 2), Big(map, 2, 2), Big(map, 4, 2),
                                             Big(map, 6, 2), Big(map, 8, 2), Big(map, 10, 2)};
  EXPECT_EQ(glyphs, (std::vector<std::uint32_t>{0, 1, 2, 3, 3, 3}));
  const std::map<std::uint32_t, std::string> characters = {
      {1, "0062"}, {2, "0061"}, {3, "5B57"}, {4, "D83DDE00"}, {5, "FFFD"}};
  EXPECT_EQ(CharactersOfCodes(font.CharactersOfCodes()), characters);
  EXPECT_EQ(font.Widths(), "[1 [\n556 556 750 750 750]]");
  EXPECT_EQ(font.Name().substr(6), "+LiberationSans");
}

// Past the codes that two bytes give, the characters the font lacks share
// one code, read as U+FFFD; one that it has still gets its own glyph.
TEST_F(PdfTextFontTest, CharactersBeyondTheCodesShareOneReadAsTheReplacementCharacter) {
  std::u32string many;
  for (char32_t character = 0x20000; character < 0x20000 + 70000; ++character) {
    many.push_back(character);
  }
  const std::vector<std::uint32_t> codes = Codes(Set(many + U"Z\u4E00"));
  ASSERT_EQ(codes.size(), many.size() + 2);
  const std::set<std::uint32_t> distinct(codes.begin(), codes.end());
  EXPECT_EQ(distinct.size(), 0xFFFFU - text_metrics::Characters.size() + 1);
  EXPECT_EQ(*distinct.rbegin(), 0xFFFF - text_metrics::Characters.size() + 1);
  const std::uint32_t shared = codes[many.size() - 1];
  EXPECT_EQ(codes.back(), shared);
  const std::map<std::uint32_t, std::string> characters =
      CharactersOfCodes(font.CharactersOfCodes());
  EXPECT_EQ(characters.at(shared), "FFFD");
  EXPECT_EQ(characters.at(codes[0]), "D840DC00");
  EXPECT_EQ(characters.at(codes[many.size()]), "005A");
  const std::string map = font.GlyphsOfCodes();
  EXPECT_EQ(Big(map, 2 * codes[many.size()], 2), 2U);
  EXPECT_EQ(Big(map, 2 * shared, 2), 1U);
}

// The table directory, each table's checksum, the whole file's, and the
// glyphs as the outlines give them.
TEST_F(PdfTextFontTest, TheFontProgramIsAWholeTrueTypeFontOfTheSubsetsGlyphs) {
  Set(U"\u0160\u5B57 \u0416");
  const std::string program = font.Program();
  ASSERT_GE(program.size(), 12U);
  EXPECT_EQ(Big(program, 0, 4), 0x00010000U);
  const std::uint32_t count = Big(program, 4, 2);
  ASSERT_EQ(count, 7U);
  std::map<std::string, std::string_view> tables;
  std::string previous;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t entry = 12 + 16 * k;
    const std::string tag = program.substr(entry, 4);
    EXPECT_LT(previous, tag);
    previous = tag;
    const std::uint32_t offset = Big(program, entry + 8, 4);
    const std::uint32_t length = Big(program, entry + 12, 4);
    ASSERT_EQ(offset % 4, 0U) << tag;
    ASSERT_LE(offset + length, program.size()) << tag;
    std::string table = program.substr(offset, length);
    if (tag == "head") {
      table.replace(8, 4, 4, '\0');
    }
    table.append((4 - table.size() % 4) % 4, '\0');
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < table.size(); at += 4) {
      sum += Big(table, at, 4);
    }
    EXPECT_EQ(Big(program, entry + 4, 4), sum) << tag;
    tables[tag] = std::string_view(program).substr(offset, length);
  }
  std::uint32_t whole = 0;
  for (std::size_t at = 0; at < program.size(); at += 4) {
    whole += Big(program, at, 4);
  }
  EXPECT_EQ(whole, 0xB1B0AFBAU);
  // The box, then Š, the box for 字, the space and Ж.
  const std::vector<std::size_t> glyphs = {0, text_font::GlyphOf(U'\u0160').number,
                                           text_font::GlyphOf(U' ').number,
                                           text_font::GlyphOf(U'\u0416').number};
  EXPECT_EQ(Big(tables.at("maxp"), 4, 2), 1U + glyphs.size());
  EXPECT_EQ(Big(tables.at("hhea"), 34, 2), 1U + glyphs.size());
  EXPECT_EQ(Big(tables.at("head"), 50, 2), 1U);
  const std::string_view loca = tables.at("loca");
  ASSERT_EQ(loca.size(), 4 * (glyphs.size() + 2));
  const std::vector<std::size_t> inSubset = {0, glyphs[1], 0, glyphs[2], glyphs[3]};
  for (std::size_t k = 0; k < inSubset.size(); ++k) {
    const std::string_view record = outlines.Record(inSubset[k]);
    const std::uint32_t start = Big(loca, 4 * k, 4);
    EXPECT_EQ(tables.at("glyf").substr(start, record.size()), record) << k;
    EXPECT_EQ(Big(loca, 4 * (k + 1), 4) - start, (record.size() + 3) / 4 * 4) << k;
    EXPECT_EQ(Big(tables.at("hmtx"), 4 * k, 2), outlines.Advance(inSubset[k])) << k;
  }
}

} // namespace
