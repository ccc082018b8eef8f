/*
 * Writes the drawing calls as SVG elements in the order they come. Uses, polygons and rectangles
 * gather in the batch, while text, group tags and definitions go through Target(), which first
 * sends what has gathered. The constructor writes the header and notes where its two height fields
 * lie, and EndPage overwrites them. Finish closes the root element and so has to come last.
 */
#include "melody/svg_device.h"

#include "melody/decimal_text.h"
#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/system_layout.h"
#include "melody/text_font.h"
#include "melody/text_metrics.h"
#include "melody/xml_text.h"

#include <string_view>

namespace {

// Wide enough for any height in millimetres that a run can reach.
constexpr std::size_t HeightFieldWidth = 14;

// Leading zeros keep the number's value but give the field a fixed width, so that a later height
// covers the first one exactly: 123.45 becomes 00000000123.45.
std::string HeightField(double height) {
  std::string text = DecimalText(height, 2);
  return std::string(HeightFieldWidth - text.size(), '0') + text;
}

} // namespace

SvgDevice::SvgDevice(OutputTarget& target, const ScoreHeading& heading) : output_(target) {
  output_.Target().Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"");
  output_.Target().Put(DecimalText(page::Pictures.width));
  output_.Target().Put("mm\" height=\"");
  // Read just before the placeholder is put, since this is the offset that EndPage writes to.
  heightField_ = output_.Target().Size();
  output_.Target().Put(HeightField(0));
  // The view box repeats the numbers of the size in millimetres, so one unit of a coordinate is
  // one millimetre.
  output_.Target().Put("mm\" viewBox=\"0 0 ");
  output_.Target().Put(DecimalText(page::Pictures.width));
  output_.Target().Put(" ");
  viewBoxHeightField_ = output_.Target().Size();
  output_.Target().Put(HeightField(0));
  output_.Target().Put("\">\n");
  if (!heading.title.empty()) {
    std::string title = "<title>";
    AppendXmlText(heading.title, title);
    title += "</title>\n";
    output_.Target().Put(title);
  }
}

void SvgDevice::BeginPage() {
  output_.Target().Put("<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n");
}

// The group moves its content down by `top`, so what is drawn until EndSystem counts its y from
// there.
void SvgDevice::BeginSystem(double top) {
  element_.assign("<g transform=\"translate(0 ");
  AppendDecimal(element_, top, engraving::PositionDecimals);
  element_.append(")\">\n");
  output_.Target().Put(element_);
}

void SvgDevice::EndSystem() { output_.Target().Put("</g>\n"); }

void SvgDevice::EndPage(double height) {
  const std::string field = HeightField(height);
  if (field.size() != HeightFieldWidth) {
    output_.Target().Refuse("the picture is too tall for an SVG");
  }
  output_.Target().PutAt(heightField_, field);
  output_.Target().PutAt(viewBoxHeightField_, field);
}

// The definition is in the target before the caller writes its use. The reference stays good after
// later additions, as the names live in a map that erases none.
const std::string& SvgDevice::ShapeId(std::size_t shape, double scale) {
  bool added = false;
  const std::string& id = shapeIds_.Name(shape, scale, "s", added);
  if (added) {
    output_.Target().Put("<defs><path id=\"");
    output_.Target().Put(id);
    output_.Target().Put("\" transform=\"scale(");
    output_.Target().Put(DecimalText(scale, 6));
    output_.Target().Put(" ");
    // The outlines have y pointing up and SVG has it pointing down, hence the negative vertical
    // scale.
    output_.Target().Put(DecimalText(-scale, 6));
    output_.Target().Put(")\" d=\"");
    output_.Target().Put(ShapeAt(shape).path);
    output_.Target().Put("\"/></defs>\n");
  }
  return id;
}

void SvgDevice::PutUse(std::size_t shape, Point origin, double scale, std::uint64_t number) {
  // Fetched before the element is begun: a first use flushes the batch, which would otherwise send
  // half an element and put the definition inside it.
  const std::string& id = ShapeId(shape, scale);
  ElementText& text = output_.Shapes();
  text.Add("<use ");
  // Zero marks a shape that is not a note.
  if (number != 0) {
    text.Add("id=\"n").Number(static_cast<double>(number), 0).Add("\" ");
  }
  text.Add("xlink:href=\"#").Add(id).Add("\" x=\"");
  text.Number(origin.x, engraving::PositionDecimals).Add("\" y=\"");
  text.AddShort(repeated_.Text(origin.y, engraving::PositionDecimals)).Add("\"/>\n");
}

void SvgDevice::FillShape(std::size_t shape, Point origin, double scale) {
  PutUse(shape, origin, scale, 0);
}

void SvgDevice::FillNote(std::size_t shape, Point origin, double scale, std::uint64_t number) {
  PutUse(shape, origin, scale, number);
}

void SvgDevice::FillPolygon(std::span<const Point> corners, std::string_view part) {
  ElementText& text = output_.Shapes();
  text.Add("<path class=\"").Add(part).Add("\" d=\"");
  // The first corner moves the pen and the later ones draw lines, so a triangle reads M, L, L, and
  // Z closes it.
  char command = 'M';
  for (const Point& corner : corners) {
    text.Add(command).Number(corner.x, engraving::PositionDecimals).Add(' ');
    text.Number(corner.y, engraving::PositionDecimals);
    command = 'L';
  }
  text.Add("Z\"/>\n");
}

void SvgDevice::FillRectangle(Point corner, double width, double height, std::string_view part) {
  ElementText& text = output_.Shapes();
  text.Add("<rect class=\"").Add(part).Add("\" x=\"");
  text.Number(corner.x, engraving::PositionDecimals).Add("\" y=\"");
  text.AddShort(repeated_.Text(corner.y, engraving::PositionDecimals)).Add("\" width=\"");
  text.AddShort(repeated_.Text(width, engraving::PositionDecimals)).Add("\" height=\"");
  text.AddShort(repeated_.Text(height, engraving::PositionDecimals)).Add("\"/>\n");
}

// Each run of characters that the font shows is one text element, placed by
// the font's widths; a character that the font lacks is the font's box,
// drawn from its outline.
void SvgDevice::FillText(Point origin, double size, std::u32string_view text) {
  double x = origin.x;
  std::size_t runStart = 0;
  double runX = x;
  // Writes the characters from runStart up to but not including `end`. An empty run, as between
  // two lacking characters, writes nothing.
  auto putRun = [&](std::size_t end) {
    if (end == runStart) {
      return;
    }
    element_.assign("<text x=\"");
    AppendDecimal(element_, runX);
    element_.append("\" y=\"");
    AppendDecimal(element_, origin.y);
    element_.append("\" font-family=\"").append(text_font::SvgFamilies);
    element_.append("\" font-size=\"");
    AppendDecimal(element_, size);
    // Spaces side by side or at the ends of a run must not collapse, since the advances count
    // them.
    element_.append("\" xml:space=\"preserve\">");
    for (char32_t character : text.substr(runStart, end - runStart)) {
      AppendXmlCharacter(character, element_);
    }
    element_.append("</text>\n");
    output_.Target().Put(element_);
  };
  for (std::size_t k = 0; k < text.size(); ++k) {
    const text_font::Glyph glyph = text_font::GlyphOf(text[k]);
    if (glyph.number == 0) {
      // The run so far goes out before the box, as both build their text in element_. If the font
      // lacks only the b of "abc", the output is a text element for a, the box, and a text element
      // for c.
      putRun(k);
      const double scale = size / text_metrics::UnitsPerEm;
      element_.assign("<path transform=\"translate(");
      AppendDecimal(element_, x);
      element_ += ' ';
      AppendDecimal(element_, origin.y);
      element_.append(") scale(");
      AppendDecimal(element_, scale, 6);
      element_ += ' ';
      AppendDecimal(element_, -scale, 6);
      element_.append(")\" d=\"").append(text_metrics::BoxOutline).append("\"/>\n");
      output_.Target().Put(element_);
      runStart = k + 1;
      // x moves past the box only at the end of the loop body, so the advance is added here for
      // the next run.
      runX = x + glyph.advance * size / text_metrics::Em;
    }
    x += glyph.advance * size / text_metrics::Em;
  }
  // The last run has no lacking character after it to send it out.
  putRun(text.size());
}

void SvgDevice::Finish() { output_.Target().Put("</svg>\n"); }
