// The layout rules of the engraving, seen through a device that records
// what it is asked to draw, and the SVG and PDF writers on a target in
// memory.

#include "melody/engraving.h"
#include "melody/glyph_shapes.h"
#include "melody_events.h"
#include "picture_writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The page measures, in millimetres.
constexpr double StaffGlyph = 5.6; // 320 font units at 1.75 mm a staff space
constexpr double LeftEdge = 20;
// Margin, heading, room above, top line to baseline.
constexpr double FirstBaseline = 20 + 11.5 + 7 + 8.75;
// On the pages after the first, which have no heading.
constexpr double LaterBaseline = 20 + 7 + 8.75;

struct Glyph {
  char character; // 'R' for the half rest, '#' for any other shape
  double x;
};

struct Line {
  double baseline;
  std::vector<Glyph> glyphs;
};

struct Text {
  std::u32string text;
  Point origin;
  double size;
};

char CharacterOf(std::size_t shape) {
  if (shape == HalfRestShape()) {
    return 'R';
  }
  const std::string_view name = ShapeAt(shape).name;
  return name.size() == 1 ? name[0] : '#';
}

// Keeps the staff glyphs line by line, the texts and the tempo's note
// apart, and the pages.
class RecordingDevice final : public DrawingDevice {
public:
  void BeginPage() override { pages.push_back({}); }
  void EndPage(double height) override { pageHeights.push_back(height); }
  void FillShape(std::size_t shape, Point origin, double) override {
    if (shape == QuarterNoteShape()) {
      tempoNotes.push_back(origin);
      return;
    }
    auto& page = pages.back();
    if (page.empty() || page.back().baseline != origin.y) {
      page.push_back({origin.y, {}});
    }
    page.back().glyphs.push_back({CharacterOf(shape), origin.x});
  }
  void FillText(Point origin, double size, std::u32string_view text) override {
    texts.push_back({std::u32string(text), origin, size});
  }
  void StrokeRectangle(Point, double, double, double) override { ++boxes; }
  void Finish() override { finished = true; }

  std::vector<std::vector<Line>> pages;
  std::vector<double> pageHeights;
  std::vector<Text> texts;
  std::vector<Point> tempoNotes;
  int boxes = 0;
  bool finished = false;
};

std::string Repeated(std::string_view bar, int count) {
  std::string notes;
  for (int i = 0; i < count; ++i) {
    notes += bar;
  }
  return notes;
}

// The staff glyphs of each line as characters, over all pages.
std::vector<std::string> LineTexts(const RecordingDevice& device) {
  std::vector<std::string> texts;
  for (const auto& page : device.pages) {
    for (const Line& line : page) {
      std::string text;
      for (const Glyph& glyph : line.glyphs) {
        text += glyph.character;
      }
      texts.push_back(text);
    }
  }
  return texts;
}

struct Drawn {
  RecordingDevice device;
  std::vector<std::string> lines;
};

Drawn Engrave(std::string_view notes, bool pagedA4 = false) {
  Drawn drawn;
  Engraving engraving(drawn.device, pagedA4);
  Play(engraving, notes);
  drawn.lines = LineTexts(drawn.device);
  return drawn;
}

TEST(EngravingLines, FillsALineWithWholeBarsOnly) {
  // A bar of five notes takes six glyphs: after the clef, four bars fill 25
  // of the 30 glyphs of a line, and a fifth would need 31.
  const Drawn drawn = Engrave(Repeated("defga/", 10));
  const std::string fourBars = "+" + Repeated("defga/", 4);
  EXPECT_EQ(drawn.lines, (std::vector<std::string>{fourBars, fourBars, "+defga/defga*"}));
}

TEST(EngravingLines, AFullLineTakesExactlyThirtyGlyphs) {
  // Clef and bars of 28 and of 0 notes: 1 + 29 = 30, then 1 + 2 on the next.
  const std::string long_bar(28, 'd');
  const Drawn drawn = Engrave(long_bar + "//");
  EXPECT_EQ(drawn.lines, (std::vector<std::string>{"+" + long_bar + "/", "+R*"}));
}

TEST(EngravingLines, EveryLineStartsWithAClefAtTheMarginAndGoesDownAStaffDistance) {
  const Drawn drawn = Engrave(Repeated("DEFGA/", 10));
  const auto& lines = drawn.device.pages.at(0);
  ASSERT_EQ(lines.size(), 3U);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].glyphs.front().character, '+');
    EXPECT_DOUBLE_EQ(lines[i].glyphs.front().x, LeftEdge);
    EXPECT_NEAR(lines[i].baseline, FirstBaseline + 17.5 * static_cast<double>(i), 1e-9);
  }
}

TEST(EngravingLines, GlyphsSitSideBySideAtTheFontsAdvance) {
  const Drawn drawn = Engrave("dE/");
  const auto& glyphs = drawn.device.pages.at(0).at(0).glyphs;
  ASSERT_EQ(glyphs.size(), 4U);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_NEAR(glyphs[i].x, LeftEdge + StaffGlyph * static_cast<double>(i), 1e-9);
  }
}

TEST(EngravingLines, ABarLongerThanALineIsTheOnlyOneBrokenInside) {
  const std::string notes(40, 'k');
  const Drawn drawn = Engrave(notes + "/");
  EXPECT_EQ(drawn.lines, (std::vector<std::string>{"+" + std::string(28, 'k'),
                                                   "+" + std::string(12, 'k') + "*"}));
}

TEST(EngravingBars, EmptyBarsHoldAHalfRestAndTheLastBarLineIsTheFinalBar) {
  const struct {
    std::string_view notes;
    std::string_view line;
  } cases[] = {
      {"", "+R*"},        // no bar at all: one bar with a half rest
      {"/", "+R*"},       // one empty bar
      {"dd/", "+dd*"},    // the final bar closes the last bar
      {"dd", "+dd*"},     // a bar the melody leaves open
      {"dd//", "+dd/R*"}, // the word's end leaves an empty bar
      {"ddm/FFK/", "+ddm/FFK*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Engrave(c.notes).lines, std::vector<std::string>{std::string(c.line)})
        << "notes " << c.notes;
  }
}

// A bar's words are one text in Helvetica's widths, its capitals 3.5 mm
// tall, centred over the bar, its baseline 3 mm above the staff.
TEST(EngravingWords, StandAboveTheMiddleOfTheirBar) {
  RecordingDevice device;
  Engraving engraving(device, false);
  LetterMelody melody(engraving);
  melody.Note('d');
  melody.BarLine();
  melody.Words(",");
  melody.BarLine();
  melody.Words("\xC3\xA9");
  melody.Words("\xFF");
  melody.BarLine();
  melody.End();
  EXPECT_EQ(LineTexts(device), std::vector<std::string>{"+d/R/R*"});
  const double size = 3.5 * 1000 / 729;
  // The tempo's "= 120", then one text a bar with words.
  ASSERT_EQ(device.texts.size(), 3U);
  EXPECT_EQ(device.texts[0].text, U"= 120");
  const Text& comma = device.texts[1];
  EXPECT_EQ(comma.text, U",");
  EXPECT_NEAR(comma.size, size, 1e-9);
  const double restMiddle = LeftEdge + 3 * StaffGlyph + StaffGlyph / 2;
  EXPECT_NEAR(comma.origin.x, restMiddle - 278 * size / 1000 / 2, 1e-9);
  EXPECT_NEAR(comma.origin.y, FirstBaseline - 8.75 - 3, 1e-9);
  // A byte of a one-byte code page is its Windows-1252 character.
  const Text& letters = device.texts[2];
  EXPECT_EQ(letters.text, U"\u00E9\u00FF");
  const double secondRestMiddle = LeftEdge + 5 * StaffGlyph + StaffGlyph / 2;
  EXPECT_NEAR(letters.origin.x, secondRestMiddle - (556 + 500) * size / 1000 / 2, 1e-9);
}

// The title, when there is one, centred on the page, and the tempo mark at
// the left margin, both above the first staff; the pages after the first
// have no heading and show their number centred below their lines.
TEST(EngravingHeading, TitleTempoMarkAndPageNumbers) {
  RecordingDevice device;
  {
    ScoreHeading heading;
    heading.tempo = 96;
    heading.title = "Vzkaz";
    Engraving engraving(device, true, heading);
    Play(engraving, Repeated("defga/", 60));
  }
  ASSERT_EQ(device.pages.size(), 2U);
  ASSERT_GE(device.texts.size(), 3U);
  const Text& title = device.texts[0];
  EXPECT_EQ(title.text, U"Vzkaz");
  const double titleSize = 5 * 1000.0 / 729;
  const double titleWidth = (667 + 500 + 500 + 556 + 500) * titleSize / 1000;
  EXPECT_NEAR(title.origin.x, (210 - titleWidth) / 2, 1e-9);
  EXPECT_NEAR(title.origin.y, 25.5, 1e-9);
  EXPECT_EQ(device.texts[1].text, U"= 96");
  ASSERT_EQ(device.tempoNotes.size(), 1U);
  EXPECT_GT(device.texts[1].origin.x, device.tempoNotes[0].x);
  EXPECT_LT(device.texts[1].origin.y, FirstBaseline - 8.75 - 3 - 3.5);
  EXPECT_EQ(device.pages[1].front().baseline, LaterBaseline);
  const Text& number = device.texts.back();
  EXPECT_EQ(number.text, U"2");
  EXPECT_NEAR(number.origin.x, (210 - 556 * (3 * 1000.0 / 729) / 1000) / 2, 1e-9);
  EXPECT_NEAR(number.origin.y, 297 - 10, 1e-9);
}

TEST(EngravingPages, AnA4PageHoldsFourteenLines) {
  const struct {
    int bars;
    std::size_t pages;
  } cases[] = {{4, 1}, {56, 1}, {57, 2}, {112, 2}, {113, 3}};
  for (const auto& c : cases) {
    // Four bars of five notes to a line.
    const Drawn drawn = Engrave(Repeated("defga/", c.bars), true);
    EXPECT_EQ(drawn.device.pages.size(), c.pages) << c.bars << " bars";
    EXPECT_EQ(drawn.device.pageHeights, std::vector<double>(c.pages, 297.0)) << c.bars;
    EXPECT_EQ(drawn.device.pages.back().front().baseline,
              c.pages == 1 ? FirstBaseline : LaterBaseline);
    EXPECT_TRUE(drawn.device.finished);
  }
}

TEST(EngravingPages, OneTallPageIsAsHighAsItsLinesAndMargins) {
  const struct {
    int bars;
    double height;
  } cases[] = {{0, 51.5 + 17.5}, {4, 51.5 + 17.5}, {5, 51.5 + 35}, {60, 51.5 + 15 * 17.5}};
  for (const auto& c : cases) {
    const Drawn drawn = Engrave(Repeated("defga/", c.bars));
    EXPECT_EQ(drawn.device.pages.size(), 1U);
    EXPECT_EQ(drawn.device.pageHeights, std::vector<double>{c.height}) << c.bars << " bars";
  }
}

// Bytes in memory; a refusal throws.
class MemoryTarget final : public OutputTarget {
public:
  void Put(std::string_view bytes) override { data += bytes; }
  void PutAt(std::uint64_t offset, std::string_view bytes) override {
    ASSERT_LE(offset + bytes.size(), data.size());
    data.replace(offset, bytes.size(), bytes);
  }
  std::uint64_t Size() const override { return data.size(); }
  [[noreturn]] void Refuse(std::string_view reason) override {
    throw std::runtime_error(std::string(reason));
  }

  std::string data;
};

std::string Between(const std::string& text, std::string_view before, std::string_view after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t from = start + before.size();
  return text.substr(from, text.find(after, from) - from);
}

TEST(SvgWriter, WritesItsHeightIntoTheFieldsReservedAtTheStart) {
  MemoryTarget target;
  {
    SvgWriter writer(target);
    Play(writer, Repeated("defga/", 5));
  }
  EXPECT_EQ(std::stod(Between(target.data, "height=\"", "mm\"")), 51.5 + 35);
  EXPECT_EQ(Between(target.data, "viewBox=\"", "\""), "0 0 210 000000000086.5");
  EXPECT_EQ(target.data.substr(target.data.size() - 7), "</svg>\n");
}

TEST(SvgWriter, DefinesEachShapeOnceAndUsesItAfterThat) {
  MemoryTarget target;
  SvgWriter writer(target);
  Play(writer, Repeated("dd/", 3));
  std::size_t definitions = 0;
  for (std::size_t at = target.data.find("<path id="); at != std::string::npos;
       at = target.data.find("<path id=", at + 1)) {
    ++definitions;
  }
  std::size_t uses = 0;
  for (std::size_t at = target.data.find("<use "); at != std::string::npos;
       at = target.data.find("<use ", at + 1)) {
    ++uses;
  }
  EXPECT_EQ(definitions, 5U); // the tempo's note, clef, d, bar line, final bar
  EXPECT_EQ(uses, 1U + 1U + 9U);
}

// Each note, and nothing else, carries its number in the melody, across bars
// and lines: "n1", "n2", and so on, in melody order.
TEST(SvgWriter, EachNoteCarriesItsNumberInMelodyOrder) {
  MemoryTarget target;
  {
    SvgWriter writer(target);
    Play(writer, Repeated("dE/,/", 20) + "//f/");
  }
  std::vector<std::string> ids;
  std::size_t uses = 0;
  for (std::size_t at = target.data.find("<use "); at != std::string::npos;
       at = target.data.find("<use ", at + 1)) {
    ++uses;
    const std::string use = target.data.substr(at, target.data.find('>', at) - at);
    if (use.find("id=") != std::string::npos) {
      ids.push_back(Between(use, "id=\"", "\""));
    }
  }
  std::vector<std::string> expected;
  for (int note = 1; note <= 41; ++note) {
    expected.push_back("n" + std::to_string(note));
  }
  EXPECT_EQ(ids, expected);
  // The clef of each line, the bar lines, the rests and the tempo's note
  // carry none.
  EXPECT_GT(uses, ids.size() + 40);
}

// The objects of a PDF file as its offset table gives them.
std::map<int, std::size_t> ObjectOffsets(const std::string& pdf) {
  const std::size_t table = std::stoul(Between(pdf, "startxref\n", "\n"));
  EXPECT_EQ(pdf.compare(table, 5, "xref\n"), 0);
  const int count = std::stoi(Between(pdf.substr(table), "xref\n0 ", "\n"));
  std::map<int, std::size_t> offsets;
  const std::size_t entries = pdf.find('\n', table + 5) + 1;
  for (int object = 1; object < count; ++object) {
    const std::string entry = pdf.substr(entries + 20 * static_cast<std::size_t>(object), 20);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << "object " << object;
    offsets[object] = std::stoul(entry.substr(0, 10));
  }
  return offsets;
}

TEST(PdfWriter, EveryObjectStartsWhereTheOffsetTableSays) {
  for (const int bars : {0, 57}) {
    MemoryTarget target;
    {
      PdfWriter writer(target);
      Play(writer, Repeated("defga/", bars));
    }
    const std::string& pdf = target.data;
    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    const auto offsets = ObjectOffsets(pdf);
    ASSERT_FALSE(offsets.empty());
    for (const auto& [object, offset] : offsets) {
      const std::string start = std::to_string(object) + " 0 obj\n";
      EXPECT_EQ(pdf.compare(offset, start.size(), start), 0) << "object " << object;
    }
    const std::size_t pages = bars == 0 ? 1 : 2;
    EXPECT_NE(pdf.find("/Count " + std::to_string(pages) + " >>"), std::string::npos);
  }
}

TEST(PdfWriter, EachContentStreamHasTheLengthItsObjectGives) {
  MemoryTarget target;
  PdfWriter writer(target);
  Play(writer, Repeated("DEFGA/", 60));
  const std::string& pdf = target.data;
  const auto offsets = ObjectOffsets(pdf);
  int streams = 0;
  for (std::size_t at = pdf.find("<< /Length "); at != std::string::npos;
       at = pdf.find("<< /Length ", at + 1)) {
    const std::string length = Between(pdf.substr(at), "<< /Length ", " ");
    const std::size_t data = pdf.find("stream\n", at) + 7;
    const std::size_t end = pdf.find("endstream\n", data);
    std::size_t expected = 0;
    if (pdf.compare(at + 11 + length.size(), 5, " 0 R ") == 0) {
      const std::size_t object = offsets.at(std::stoi(length));
      expected = std::stoul(Between(pdf.substr(object), "obj\n", "\n"));
    } else {
      expected = std::stoul(length);
    }
    EXPECT_EQ(end - data, expected);
    ++streams;
  }
  EXPECT_EQ(streams, 2);
}

} // namespace
