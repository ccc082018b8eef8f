/*
 * Turns the engraving's drawing calls into PDF text, changing millimetres measured down from the
 * top into points measured up from the bottom. The constructor writes the catalog; each page then
 * runs from BeginPage through its systems and their drawing calls to EndPage, and Finish comes
 * last. While pages are drawn, the shapes, scales and characters they use are only noted: the
 * pages name them as resources, and Finish writes the definitions. Each object's start is kept in
 * offsets_, from which the closing table is made, so an object has to be begun with BeginObject
 * before its text is put.
 */
#include "melody/pdf_device.h"

#include "channels/upper_hex.h"
#include "melody/decimal_text.h"
#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/system_layout.h"
#include "melody/text_font.h"
#include "melody/text_metrics.h"
#include "melody/xml_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// A number of the shapes' paths, "-12" or "3.25", read with the integer
// conversions alone, which every standard library has.
double DecimalValue(std::string_view number) {
  // The sign is taken off first, so that the fraction adds to the magnitude: "-3.25" gives 3, then
  // 3 + 25 / 100, then -3.25. Read with its sign, the whole part of "-0.5" would be 0 and the
  // minus lost.
  const bool negative = number.starts_with('-');
  if (negative) {
    number.remove_prefix(1);
  }
  const std::size_t point = number.find('.');
  long whole = 0;
  std::from_chars(number.data(), number.data() + std::min(point, number.size()), whole);
  double value = static_cast<double>(whole);
  if (point != std::string_view::npos) {
    const std::string_view fraction = number.substr(point + 1);
    long digits = 0;
    // The divisor comes from the length of the fraction, so that leading zeros count: for "3.05"
    // the digits read as 5, over 100.
    std::from_chars(fraction.data(), fraction.data() + fraction.size(), digits);
    value += static_cast<double>(digits) / std::pow(10.0, static_cast<double>(fraction.size()));
  }
  return negative ? -value : value;
}

// The objects that the pages refer to before they are written.
constexpr std::uint32_t CatalogObject = 1;
constexpr std::uint32_t PageTreeObject = 2;
constexpr std::uint32_t ResourcesObject = 3;
constexpr std::uint32_t FixedObjects = 3;
// Each page is a page object, its content stream and the stream's length.
constexpr std::uint32_t ObjectsPerPage = 3;

// A point is 1/72 inch and an inch 25.4 mm, which makes the A4 page about 595.28 by 841.89 points.
constexpr double PointsPerMillimetre = 72.0 / 25.4;
constexpr double PageWidth = page::Width * PointsPerMillimetre;
constexpr double PageHeight = page::A4Height * PointsPerMillimetre;

std::string Reference(std::uint32_t object) { return std::to_string(object) + " 0 R"; }

// Page numbers are worked out rather than stored: page 0 is object 4, page 1 object 7. This holds
// only while BeginPage alone calls NewObject until the last page has begun, and takes its three
// numbers with the page's first.
std::uint32_t PageObject(std::uint32_t page) { return FixedObjects + 1 + page * ObjectsPerPage; }

struct PathInPdf {
  std::string operators;
  // Least x, least y, greatest x, greatest y: the order in which /BBox lists them.
  std::array<double, 4> box{};
};

// The path of a shape as PDF path operators, filled by the non-zero rule,
// and the box of all its points.
PathInPdf ToPdfPath(std::string_view path) {
  PathInPdf pdf;
  double low = std::numeric_limits<double>::max();
  // The box starts inside out, so that the first coordinate on each axis replaces both of its
  // bounds.
  pdf.box = {low, low, -low, -low};
  std::string operands;
  std::size_t coordinate = 0;
  auto command = ' ';
  // PDF puts the operator after its operands, so a command is held until the next letter or the
  // end of the path: "M10 20" becomes "10 20 m". All numbers up to the next letter go to one
  // operator, so the path has to repeat the letter for each segment.
  auto finishCommand = [&] {
    if (command != ' ') {
      constexpr std::string_view Commands = "MLCZ";
      constexpr std::string_view Operators = "mlch";
      pdf.operators += operands;
      pdf.operators += Operators[Commands.find(command)];
      pdf.operators += '\n';
    }
    operands.clear();
  };
  std::size_t i = 0;
  while (i < path.size()) {
    const char c = path[i];
    if (c == 'M' || c == 'L' || c == 'C' || c == 'Z') {
      finishCommand();
      command = c;
      ++i;
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
      const std::size_t end = path.find_first_not_of("-0123456789.", i);
      const std::string_view number = path.substr(i, end - i);
      const double value = DecimalValue(number);
      // Coordinates alternate between x and y. The count may run on across commands because each
      // takes whole pairs: one for M and L, three for C, none for Z. Control points widen the box
      // too; a curve stays within the hull of its points, so the box encloses it.
      const std::size_t axis = coordinate++ % 2;
      pdf.box[axis] = std::min(pdf.box[axis], value);
      pdf.box[axis + 2] = std::max(pdf.box[axis + 2], value);
      operands += number;
      operands += ' ';
      i = end == std::string_view::npos ? path.size() : end;
    } else {
      ++i;
    }
  }
  finishCommand();
  pdf.operators += "f\n";
  return pdf;
}

// A text string of the document's information: UTF-16BE with its byte-order
// mark, in hexadecimal.
std::string TextString(std::string_view utf8) {
  // Hexadecimal digits need no escapes, whatever the title holds: "A" becomes <FEFF0041>.
  std::string hex = "<FEFF";
  auto unit = [&](std::uint32_t value) {
    const std::array<char, 4> digits = UpperHex<4>(value);
    hex.append(digits.data(), digits.size());
  };
  for (char32_t character : CharactersOf(utf8)) {
    if (character >= 0x10000) {
      // Beyond 16 bits a character takes a surrogate pair: for U+1F600 `above` is 0xF600, which
      // gives D83D and DE00.
      const std::uint32_t above = character - 0x10000;
      unit(0xD800 + (above >> 10));
      unit(0xDC00 + (above & 0x3FF));
    } else {
      unit(character);
    }
  }
  return hex + ">";
}

// The table gives each offset in ten digits.
constexpr std::uint64_t LargestOffset = 9'999'999'999;

// Readers find an entry by its number, so each must be exactly 20 bytes, the blank before the line
// feed included: 1234 becomes "0000001234 00000 n ". An offset above LargestOffset would break
// that width.
std::string OffsetEntry(std::uint64_t offset) {
  std::array<char, 20> digits{};
  const auto length = static_cast<std::size_t>(
      std::to_chars(digits.begin(), digits.end(), offset).ptr - digits.begin());
  std::string entry(length < 10 ? 10 - length : 0, '0');
  return entry.append(digits.data(), length).append(" 00000 n \n");
}

// Runs among the constructor's initialisers, so the font is checked before the document's first
// bytes are put.
TextOutlines OutlinesOfTheTextFont(OutputTarget& target) {
  const std::optional<TextOutlines> outlines = TextOutlines::Read(text_font::Outlines());
  if (!outlines) {
    target.Refuse(Fault::TextFontMissing);
  }
  return *outlines;
}

} // namespace

// The font is built from outlines_, which therefore has to be declared before it. offsets_ begins
// with three entries for the fixed objects, so NewObject hands out 4 first. The second line of the
// head holds bytes above 127, by which programs tell that the file is binary.
PdfDevice::PdfDevice(OutputTarget& target, const ScoreHeading& heading)
    : output_(target), outlines_(OutlinesOfTheTextFont(target)), textFont_(outlines_),
      title_(heading.title), offsets_(FixedObjects) {
  output_.Target().Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  BeginObject(CatalogObject);
  output_.Target().Put("<< /Type /Catalog /Pages " + Reference(PageTreeObject) + " >>\nendobj\n");
}

// The offset must be taken before the object's first byte is put.
void PdfDevice::BeginObject(std::uint32_t number) {
  offsets_[number - 1] = output_.Target().Size();
  output_.Target().Put(std::to_string(number) + " 0 obj\n");
}

// Only reserves a number, so that other objects can refer to it; the offset stays 0 until
// BeginObject is called with it. Each reserved number has to be begun before the offset table is
// written.
std::uint32_t PdfDevice::NewObject() {
  offsets_.push_back(0);
  return static_cast<std::uint32_t>(offsets_.size());
}

void PdfDevice::BeginPage() {
  const std::uint32_t page = NewObject();
  const std::uint32_t content = NewObject();
  const std::uint32_t length = NewObject();
  BeginObject(page);
  output_.Target().Put("<< /Type /Page /Parent " + Reference(PageTreeObject) + " /MediaBox [0 0 " +
                       DecimalText(PageWidth) + " " + DecimalText(PageHeight) + "] /Resources " +
                       Reference(ResourcesObject) + " /Contents " + Reference(content) +
                       " >>\nendobj\n");
  // The stream's length is unknown until the page ends, so the dictionary refers to an object that
  // EndPage writes. The count starts right after the line feed that follows "stream".
  BeginObject(content);
  output_.Target().Put("<< /Length " + Reference(length) + " >>\nstream\n");
  contentStart_ = output_.Target().Size();
  lengthObject_ = length;
  ++pageCount_;
}

// Within a system the page's y runs from the staff's top, a translation of
// the page's own.
void PdfDevice::BeginSystem(double top) {
  // PDF's y grows upwards, so a system 100 mm down the page is moved by -283.46 points. A mark 5
  // mm below the staff's top is then written at PageHeight less 5 mm and lands 105 mm down. The q
  // saves the state before the move, and the Q of EndSystem restores it; without that pair, the
  // moves of successive systems would add up.
  operators_.assign("q 1 0 0 1 0 ");
  AppendDecimal(operators_, -top * PointsPerMillimetre, engraving::PositionDecimals);
  operators_.append(" cm\n");
  output_.Target().Put(operators_);
}

void PdfDevice::EndSystem() { output_.Target().Put("Q\n"); }

void PdfDevice::EndPage(double) {
  // Measured before the closing text is put, as the line feed before "endstream" is not part of
  // the content. The height passed in is ignored: the page is always A4.
  const std::uint64_t length = output_.Target().Size() - contentStart_;
  output_.Target().Put("\nendstream\nendobj\n");
  BeginObject(lengthObject_);
  output_.Target().Put(std::to_string(length) + "\nendobj\n");
}

const std::string& PdfDevice::ShapeName(std::size_t shape, double scale) {
  bool added = false;
  // Whether the name is new makes no difference here, since WriteShapes later goes through all the
  // names at once.
  return shapeNames_.Name(shape, scale, "/S", added);
}

// Only the place is written here; the scale is in the matrix of the named form, so one shape at
// two scales takes two names and two forms. The q and Q keep the move from shifting what follows.
void PdfDevice::FillShape(std::size_t shape, Point origin, double scale) {
  const std::string& name = ShapeName(shape, scale);
  ElementText& text = output_.Shapes();
  text.Add("q 1 0 0 1 ").Number(origin.x * PointsPerMillimetre, engraving::PositionDecimals);
  text.Add(' ').AddShort(
      repeated_.Text(PageHeight - origin.y * PointsPerMillimetre, engraving::PositionDecimals));
  text.Add(" cm ").Add(name).Add(" Do Q\n");
}

void PdfDevice::FillPolygon(std::span<const Point> corners, std::string_view) {
  ElementText& text = output_.Shapes();
  // The path begins with a move to the first corner, and lines lead to the others; h closes it
  // back to the first.
  std::string_view command = " m\n";
  for (const Point& corner : corners) {
    text.Number(corner.x * PointsPerMillimetre, engraving::PositionDecimals).Add(' ');
    text.AddShort(
        repeated_.Text(PageHeight - corner.y * PointsPerMillimetre, engraving::PositionDecimals));
    text.Add(command);
    command = " l\n";
  }
  text.Add("h f\n");
}

void PdfDevice::FillRectangle(Point corner, double width, double height, std::string_view) {
  ElementText& text = output_.Shapes();
  text.Number(corner.x * PointsPerMillimetre, engraving::PositionDecimals).Add(' ');
  // The corner is the upper left one, but "re" starts from the lower left, so the height is added
  // before y is turned round: a corner at 10 mm with height 2 starts 285 mm above the page's foot.
  text.AddShort(repeated_.Text(PageHeight - (corner.y + height) * PointsPerMillimetre,
                               engraving::PositionDecimals));
  text.Add(' ').AddShort(repeated_.Text(width * PointsPerMillimetre, engraving::PositionDecimals));
  text.Add(' ').AddShort(repeated_.Text(height * PointsPerMillimetre, engraving::PositionDecimals));
  text.Add(" re f\n");
}

// The text is one text object: the font's widths place its glyphs, the box
// among them.
void PdfDevice::FillText(Point origin, double size, std::u32string_view text) {
  operators_.assign("BT /F1 ");
  AppendDecimal(operators_, size * PointsPerMillimetre);
  operators_.append(" Tf ");
  AppendDecimal(operators_, origin.x * PointsPerMillimetre);
  operators_ += ' ';
  AppendDecimal(operators_, PageHeight - origin.y * PointsPerMillimetre);
  operators_.append(" Td <");
  for (char32_t character : text) {
    // Besides appending four hex digits, this enters the character into the font's subset, so the
    // font can be written only after the last text.
    textFont_.AppendCode(character, operators_);
  }
  operators_.append("> Tj ET\n");
  output_.Target().Put(operators_);
}

void PdfDevice::WriteShapes() {
  std::string resources = "<< /XObject << ";
  for (const auto& [key, name] : shapeNames_.All()) {
    const auto [shape, scale] = key;
    const PathInPdf path = ToPdfPath(ShapeAt(shape).path);
    // The matrix has no flip, so the outlines' y is taken to grow upwards, unlike that of the
    // page. Six decimals are kept because the factor multiplies each coordinate: at 1000 units, an
    // error of 0.0000005 moves a point by 0.0005.
    const std::string points = DecimalText(scale * PointsPerMillimetre, 6);
    const std::uint32_t object = NewObject();
    BeginObject(object);
    std::string head = "<< /Type /XObject /Subtype /Form /BBox [";
    head.append(DecimalText(path.box[0])).append(" ").append(DecimalText(path.box[1]));
    head.append(" ").append(DecimalText(path.box[2])).append(" ");
    head.append(DecimalText(path.box[3])).append("] /Matrix [").append(points);
    head.append(" 0 0 ").append(points).append(" 0 0] /Length ");
    head.append(std::to_string(path.operators.size())).append(" >>\nstream\n");
    output_.Target().Put(head);
    output_.Target().Put(path.operators);
    output_.Target().Put("\nendstream\nendobj\n");
    resources.append(name).append(" ").append(Reference(object)).append(" ");
  }
  // The font's objects must be complete before the resources are begun, since objects cannot be
  // nested and the resources need the font's number.
  const std::uint32_t font = WriteTextFont();
  BeginObject(ResourcesObject);
  output_.Target().Put(resources + ">> /Font << /F1 " + Reference(font) + " >> >>\nendobj\n");
}

// The bytes go out unfiltered, so their count is the stream's length. `entries` is joined on
// directly after that number and has to start with a space unless it is empty.
std::uint32_t PdfDevice::WriteStream(std::string_view bytes, std::string_view entries) {
  const std::uint32_t object = NewObject();
  BeginObject(object);
  output_.Target().Put("<< /Length " + std::to_string(bytes.size()) + std::string(entries) +
                       " >>\nstream\n");
  output_.Target().Put(bytes);
  output_.Target().Put("\nendstream\nendobj\n");
  return object;
}

// A Type 0 font of the subset's glyphs, which the text's codes, two bytes
// each, name through their own map; ToUnicode gives them back as text.
std::uint32_t PdfDevice::WriteTextFont() {
  // All of these are drawn from the subset as it now stands. The one name serves the descriptor
  // and both font dictionaries, which have to agree.
  const std::string name = textFont_.Name();
  const std::string program = textFont_.Program();
  const std::uint32_t file = WriteStream(program, " /Length1 " + std::to_string(program.size()));
  const std::uint32_t glyphs = WriteStream(textFont_.GlyphsOfCodes(), "");
  const std::uint32_t characters = WriteStream(textFont_.CharactersOfCodes(), "");
  const std::uint32_t descriptor = NewObject();
  BeginObject(descriptor);
  const auto& box = text_metrics::FontBox;
  output_.Target().Put("<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" +
                       std::to_string(box[0]) + " " + std::to_string(box[1]) + " " +
                       std::to_string(box[2]) + " " + std::to_string(box[3]) +
                       "] /ItalicAngle 0 /Ascent " + std::to_string(text_metrics::Ascent) +
                       " /Descent " + std::to_string(text_metrics::Descent) + " /CapHeight " +
                       std::to_string(text_metrics::CapHeight) + " /StemV 80 /FontFile2 " +
                       Reference(file) + " >>\nendobj\n");
  const std::uint32_t cidFont = NewObject();
  BeginObject(cidFont);
  // Identity-H takes each two-byte code as the glyph's CID, so /W and /CIDToGIDMap are both
  // indexed by the codes that the pages hold. /DW gives the width of a code that /W does not list.
  output_.Target().Put("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                       ">> /FontDescriptor " +
                       Reference(descriptor) + " /DW " + std::to_string(text_metrics::BoxWidth) +
                       " /W " + textFont_.Widths() + " /CIDToGIDMap " + Reference(glyphs) +
                       " >>\nendobj\n");
  const std::uint32_t font = NewObject();
  BeginObject(font);
  output_.Target().Put("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [" + Reference(cidFont) +
                       "] /ToUnicode " + Reference(characters) + " >>\nendobj\n");
  return font;
}

std::uint32_t PdfDevice::WriteInformation() {
  const std::uint32_t information = NewObject();
  BeginObject(information);
  std::string dictionary = "<< ";
  if (!title_.empty()) {
    dictionary += "/Title " + TextString(title_) + " ";
  }
  dictionary += "/Creator " + TextString("morsenotes") + " /Producer " + TextString(Software);
  output_.Target().Put(dictionary + " >>\nendobj\n");
  return information;
}

void PdfDevice::WritePageTree() {
  BeginObject(PageTreeObject);
  output_.Target().Put("<< /Type /Pages /Kids [");
  // Three pages give the references 4, 7 and 10.
  for (std::uint32_t page = 0; page < pageCount_; ++page) {
    output_.Target().Put(Reference(PageObject(page)) + " ");
  }
  output_.Target().Put("] /Count " + std::to_string(pageCount_) + " >>\nendobj\n");
}

void PdfDevice::WriteOffsetTable(std::uint32_t information) {
  // The table comes after every object, so its own start bounds all the offsets in it, and one
  // comparison covers them all.
  const std::uint64_t tableStart = output_.Target().Size();
  if (tableStart > LargestOffset) {
    output_.Target().Refuse(Fault::PdfTooManyNotes);
  }
  // One more than the objects, for entry 0, the head of the free list: with 20 objects the size is
  // 21.
  const std::string size = std::to_string(offsets_.size() + 1);
  output_.Target().Put("xref\n0 " + size + "\n0000000000 65535 f \n");
  for (const std::uint64_t offset : offsets_) {
    output_.Target().Put(OffsetEntry(offset));
  }
  output_.Target().Put("trailer\n<< /Size " + size + " /Root " + Reference(CatalogObject) +
                       " /Info " + Reference(information) + " >>\nstartxref\n" +
                       std::to_string(tableStart) + "\n%%EOF\n");
}

// The shapes come first, since they and the font take new numbers, and the table last, since it
// lists every offset. The information object is written as the argument is evaluated, before
// WriteOffsetTable takes its start, so it is in the table too.
void PdfDevice::Finish() {
  WriteShapes();
  WritePageTree();
  WriteOffsetTable(WriteInformation());
}
