#include "melody/svg_device.h"

#include "melody/decimal_text.h"
#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/system_layout.h"
#include "melody/text_font.h"
#include "melody/xml_text.h"

#include <array>
#include <charconv>
#include <string_view>

namespace {

// Wide enough for any height in millimetres that a run can reach.
constexpr std::size_t HeightFieldWidth = 14;

std::string HeightField(double height) {
  std::string text = DecimalText(height, 2);
  return std::string(HeightFieldWidth - text.size(), '0') + text;
}

} // namespace

SvgDevice::SvgDevice(OutputTarget& target, const ScoreHeading& heading) : target_(target) {
  target_.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"");
  target_.Put(DecimalText(page::Width));
  target_.Put("mm\" height=\"");
  heightField_ = target_.Size();
  target_.Put(HeightField(0));
  target_.Put("mm\" viewBox=\"0 0 ");
  target_.Put(DecimalText(page::Width));
  target_.Put(" ");
  viewBoxHeightField_ = target_.Size();
  target_.Put(HeightField(0));
  target_.Put("\">\n");
  if (!heading.title.empty()) {
    std::string title = "<title>";
    AppendXmlText(heading.title, title);
    title += "</title>\n";
    target_.Put(title);
  }
}

void SvgDevice::BeginPage() {
  target_.Put("<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n");
}

void SvgDevice::BeginSystem(double top) {
  element_.assign("<g transform=\"translate(0 ");
  AppendDecimal(element_, top, engraving::PositionDecimals);
  element_.append(")\">\n");
  target_.Put(element_);
}

void SvgDevice::EndSystem() { target_.Put("</g>\n"); }

void SvgDevice::EndPage(double height) {
  const std::string field = HeightField(height);
  if (field.size() != HeightFieldWidth) {
    target_.Refuse("the picture is too tall for an SVG");
  }
  target_.PutAt(heightField_, field);
  target_.PutAt(viewBoxHeightField_, field);
}

const std::string& SvgDevice::ShapeId(std::size_t shape, double scale) {
  const auto [place, added] = shapeIds_.try_emplace({shape, scale});
  if (added) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely of an overlap
    // where a string is replaced or prefixed.
    place->second.push_back('s');
    place->second += std::to_string(shapeIds_.size());
    target_.Put("<defs><path id=\"");
    target_.Put(place->second);
    target_.Put("\" transform=\"scale(");
    target_.Put(DecimalText(scale, 6));
    target_.Put(" ");
    target_.Put(DecimalText(-scale, 6));
    target_.Put(")\" d=\"");
    target_.Put(ShapeAt(shape).path);
    target_.Put("\"/></defs>\n");
  }
  return place->second;
}

// The element is made in one string kept for the next, so that a glyph
// costs no allocation.
void SvgDevice::PutUse(std::size_t shape, Point origin, double scale, std::uint64_t number) {
  const std::string& id = ShapeId(shape, scale);
  element_.clear();
  element_.append("<use ");
  if (number != 0) {
    std::array<char, 24> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    element_.append("id=\"n").append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    element_.append("\" ");
  }
  element_.append("xlink:href=\"#").append(id).append("\" x=\"");
  AppendDecimal(element_, origin.x, engraving::PositionDecimals);
  element_.append("\" y=\"")
      .append(repeated_.Text(origin.y, engraving::PositionDecimals))
      .append("\"/>\n");
  target_.Put(element_);
}

void SvgDevice::FillShape(std::size_t shape, Point origin, double scale) {
  PutUse(shape, origin, scale, 0);
}

void SvgDevice::FillNote(std::size_t shape, Point origin, double scale, std::uint64_t number) {
  PutUse(shape, origin, scale, number);
}

void SvgDevice::FillPolygon(std::span<const Point> corners, std::string_view part) {
  element_.clear();
  element_.append("<path class=\"").append(part).append("\" d=\"");
  char command = 'M';
  for (const Point& corner : corners) {
    element_ += command;
    AppendDecimal(element_, corner.x, engraving::PositionDecimals);
    element_ += ' ';
    AppendDecimal(element_, corner.y, engraving::PositionDecimals);
    command = 'L';
  }
  element_.append("Z\"/>\n");
  target_.Put(element_);
}

void SvgDevice::FillRectangle(Point corner, double width, double height, std::string_view part) {
  element_.clear();
  element_.append("<rect class=\"").append(part).append("\" x=\"");
  AppendDecimal(element_, corner.x, engraving::PositionDecimals);
  element_.append("\" y=\"").append(repeated_.Text(corner.y, engraving::PositionDecimals));
  element_.append("\" width=\"").append(repeated_.Text(width, engraving::PositionDecimals));
  element_.append("\" height=\"").append(repeated_.Text(height, engraving::PositionDecimals));
  element_.append("\"/>\n");
  target_.Put(element_);
}

void SvgDevice::FillText(Point origin, double size, std::u32string_view text) {
  element_.clear();
  element_.append("<text x=\"");
  AppendDecimal(element_, origin.x);
  element_.append("\" y=\"");
  AppendDecimal(element_, origin.y);
  element_.append("\" font-family=\"").append(text_font::SvgFamilies);
  element_.append("\" font-size=\"");
  AppendDecimal(element_, size);
  element_.append("\" xml:space=\"preserve\">");
  for (char32_t character : text) {
    AppendXmlCharacter(character, element_);
  }
  element_.append("</text>\n");
  target_.Put(element_);
}

void SvgDevice::StrokeRectangle(Point corner, double width, double height, double lineWidth) {
  target_.Put("<rect x=\"" + DecimalText(corner.x) + "\" y=\"" + DecimalText(corner.y) +
              "\" width=\"" + DecimalText(width) + "\" height=\"" + DecimalText(height) +
              "\" fill=\"none\" stroke=\"#000\" stroke-width=\"" + DecimalText(lineWidth) +
              "\"/>\n");
}

void SvgDevice::Finish() { target_.Put("</svg>\n"); }
