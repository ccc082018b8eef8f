/*
 * Turns a document held whole in memory into tokens, one for each call of Next. Next looks at the
 * bytes at at_ and hands them to the reader of that construct; comments, instructions and the
 * DOCTYPE yield no token, so it loops past them. A start tag pushes its name on open_ and an end
 * tag must match the top and pops it, and SkipElement and ElementText find their way by that
 * depth. Names are views into the document, whose bytes must outlive the reader, while text_ and
 * attributes_ hold decoded copies that later calls overwrite.
 */
#include "inputs/xml_reader.h"

#include <algorithm>
#include <cstdint>

namespace {

// A new attribute is compared with all the earlier ones of its tag, so this also bounds that work.
constexpr std::size_t MostAttributes = 64;
// Past this a reference is no reference: "&#x10FFFF;" has 10 bytes, and a
// few leading zeros fit.
constexpr std::size_t MostReferenceBytes = 32;
// Counts the document's own characters; the "..." that marks a cut comes on top, so a shown piece
// has at most 43.
constexpr std::size_t MostShownBytes = 40;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Any byte from 0x80 passes, so names beyond ASCII are taken without decoding their UTF-8. The
// cast matters where char is signed: such a byte would be negative and fail the comparison.
bool IsNameStart(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' ||
         byte == ':' || byte >= 0x80;
}

bool IsNameByte(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Tells an entity that is merely unknown from an ampersand that begins no reference; "1a" is no
// name, since a digit may not come first.
bool IsName(std::string_view text) {
  return !text.empty() && IsNameStart(text[0]) && std::all_of(text.begin(), text.end(), IsNameByte);
}

// Applied to the number of a character reference: it leaves out zero, the surrogates 0xD800 to
// 0xDFFF, and 0xFFFE and 0xFFFF. Characters written directly are checked in AppendCharacters
// instead.
bool IsXmlCharacter(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The document's own bytes in a failure line: printable ASCII only, and not
// many of them, so that the line stays one short line.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text) {
    // A blank or a byte beyond ASCII ends the piece as well as the length does: "ab cd" is shown
    // as "ab...". The size is tested before adding, so a text of exactly 40 characters is shown
    // whole.
    if (c < '!' || c > '~' || shown.size() == MostShownBytes) {
      shown += "...";
      break;
    }
    shown += c;
  }
  return shown;
}

std::string Tag(std::string_view name) {
  std::string tag = "<";
  tag += Shown(name);
  tag += '>';
  return tag;
}

// Expects a value that IsXmlCharacter has passed. The first byte carries the length and the top
// bits, each later one six bits: 0x20AC gives 0xE0|0x02, 0x80|0x02 and 0x80|0x2C, the bytes E2 82
// AC.
void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (hexadecimal && c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (hexadecimal && c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. Only
  // ASCII letters are folded, whatever the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(x) == lower(y);
         });
}

} // namespace

XmlReader::XmlReader(std::string_view text, XmlDocument document)
    : document_(text), documentKind_(document) {
  if (document_.starts_with(ByteOrderMark)) {
    at_ = ByteOrderMark.size();
  } else if (document_.starts_with("\xFE\xFF") || document_.starts_with("\xFF\xFE")) {
    throw MelodyFileRefused(
        Failure{document == XmlDocument::Score ? Fault::ScoreXmlUtf16 : Fault::ContainerXmlUtf16});
  }
  // The blank after "<?xml" is required, or an instruction such as "<?xml-stylesheet" would be
  // read as the declaration.
  if (StartsWith("<?xml") && at_ + 5 < document_.size() && IsBlank(document_[at_ + 5])) {
    ReadDeclaration();
  }
}

XmlToken XmlReader::Next() {
  // Only the count goes back to zero; the entries stay in the vector so that their strings' memory
  // serves the next tag.
  attributeCount_ = 0;
  // The second half of an empty-element tag: no bytes are read. The name stayed on open_ until
  // now, so Depth counts the element after its Start just as for one with a separate end tag.
  if (endPending_) {
    endPending_ = false;
    name_ = open_.back();
    open_.pop_back();
    return XmlToken::End;
  }
  text_.clear();
  while (true) {
    // Set anew in each round, so a token after a comment is reported at its own line and not at
    // the comment's.
    tokenStart_ = at_;
    // at_ stays at the end, so a further call gives Finish again.
    if (at_ == document_.size()) {
      if (!open_.empty()) {
        Refuse(Fault::XmlEndsInside, {Tag(open_.back())});
      }
      if (!rootSeen_) {
        Refuse(Fault::XmlNoElement);
      }
      return XmlToken::Finish;
    }
    // CDATA has to be caught here, and comments and DOCTYPE below, before the general "<!" test,
    // which refuses whatever is left.
    if (document_[at_] != '<' || StartsWith("<![CDATA[")) {
      // False means there was nothing to hand out, such as blanks outside the root or an empty
      // CDATA section, and the loop goes on.
      if (ReadText()) {
        return XmlToken::Text;
      }
    } else if (StartsWith("<!--")) {
      SkipComment();
    } else if (StartsWith("<?")) {
      SkipProcessingInstruction();
    } else if (StartsWith("<!DOCTYPE")) {
      ReadDoctype();
    } else if (StartsWith("</")) {
      ReadEndTag();
      return XmlToken::End;
    } else if (StartsWith("<!")) {
      Refuse(Fault::XmlStrayDeclaration);
    } else {
      ReadStartTag();
      return XmlToken::Start;
    }
  }
}

// The view points into the reader's own storage and holds only until the next call of Next.
std::optional<std::string_view> XmlReader::Attribute(std::string_view name) const {
  for (std::size_t k = 0; k < attributeCount_; ++k) {
    if (attributes_[k].name == name) {
      return attributes_[k].value;
    }
  }
  return std::nullopt;
}

std::size_t XmlReader::Line() const { return LineAt(tokenStart_); }

// The element itself is counted in depth, so its End is the first that leaves fewer open. From
// depth 3, a child's End leaves 3 and the loop goes on; the element's own leaves 2. A document
// that stops short cannot keep it looping, as Next throws while elements are open.
void XmlReader::SkipElement() {
  const std::size_t depth = open_.size();
  while (Next() != XmlToken::End || open_.size() >= depth) {
  }
}

std::string XmlReader::ElementText() {
  std::string text;
  const std::size_t depth = open_.size();
  while (true) {
    const XmlToken token = Next();
    if (token == XmlToken::Text) {
      text += text_;
    } else if (token == XmlToken::Start) {
      // Consumes the child with its End, so the only End that reaches this loop is the element's
      // own: "<a>x<b>y</b>z</a>" gives "xz".
      SkipElement();
    } else if (open_.size() < depth) {
      return text;
    }
  }
}

// Blames the start of the current token; RefuseAt is for a place inside it, such as a reference
// far down in a long text.
void XmlReader::Refuse(Fault what, std::initializer_list<std::string_view> values) const {
  RefuseAt(tokenStart_, what, values);
}

void XmlReader::RefuseAt(std::size_t at, Fault what,
                         std::initializer_list<std::string_view> values) const {
  throw MelodyFileRefused(
      Failure{what,
              values,
              {FailurePlace::Kind::Line, LineAt(at)},
              documentKind_ == XmlDocument::Score ? Fault::InScoreXml : Fault::InContainerXml});
}

// Counts from the beginning at each call, so the cost grows with the position. A caller can keep
// Position and ask for the line only when it has something to report.
std::size_t XmlReader::LineAt(std::size_t at) const {
  const std::string_view before = document_.substr(0, at);
  return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

// Only the encoding matters: a document that says it is in another one
// than UTF-8 would be misread.
void XmlReader::ReadDeclaration() {
  at_ += 5;
  while (true) {
    SkipBlanks();
    if (StartsWith("?>")) {
      at_ += 2;
      return;
    }
    const std::string_view name = ReadName();
    // npos stands for a missing name as well as for a missing value. At the document's end the
    // name is empty, so the loop cannot run on.
    const std::size_t close = name.empty() ? std::string_view::npos : ValueEnd();
    if (close == std::string_view::npos) {
      Refuse(Fault::XmlBrokenDeclaration);
    }
    const std::string_view value = document_.substr(at_ + 1, close - at_ - 1);
    // US-ASCII is let through because its bytes mean the same in UTF-8. Other names, such as
    // version, are read over with their values unchecked.
    if (name == "encoding" && !EqualsIgnoringCase(value, "UTF-8") &&
        !EqualsIgnoringCase(value, "US-ASCII")) {
      throw MelodyFileRefused(Failure{documentKind_ == XmlDocument::Score
                                          ? Fault::ScoreXmlEncoding
                                          : Fault::ContainerXmlEncoding,
                                      {Shown(value)}});
    }
    at_ = close + 1;
  }
}

// After a name, "=" and a quoted value, blanks around the "=": the place
// of the closing quote, the reader at the opening one; npos where they are
// not there.
std::size_t XmlReader::ValueEnd() {
  SkipBlanks();
  if (!StartsWith("=")) {
    return std::string_view::npos;
  }
  ++at_;
  SkipBlanks();
  // The zero stands for the document's end and fails the quote test below, so nothing is read past
  // it.
  const char quote = at_ < document_.size() ? document_[at_] : '\0';
  return quote == '"' || quote == '\'' ? document_.find(quote, at_ + 1) : std::string_view::npos;
}

void XmlReader::ReadStartTag() {
  ++at_;
  name_ = ReadName();
  if (name_.empty()) {
    Refuse(Fault::XmlStrayAngle);
  }
  // Once the root has closed, open_ is empty again while rootSeen_ stays set, which marks a second
  // root.
  if (open_.empty() && rootSeen_) {
    Refuse(Fault::XmlSecondRoot);
  }
  while (true) {
    // Noted before the blanks are skipped, because an attribute needs one in front of it: in
    // a="1"b="2" the second name is left empty and the tag is refused.
    const bool blank = at_ < document_.size() && IsBlank(document_[at_]);
    SkipBlanks();
    if (at_ == document_.size()) {
      Refuse(Fault::XmlTagNotEnded, {Tag(name_)});
    }
    if (document_[at_] == '>') {
      ++at_;
      break;
    }
    if (StartsWith("/>")) {
      at_ += 2;
      // The element is still pushed on open_ below; the next call of Next pops it and gives the
      // End.
      endPending_ = true;
      break;
    }
    const std::string_view attribute = blank ? ReadName() : std::string_view();
    const std::size_t close = attribute.empty() ? std::string_view::npos : ValueEnd();
    if (close == std::string_view::npos) {
      Refuse(Fault::XmlTagBroken, {Tag(name_)});
    }
    for (std::size_t k = 0; k < attributeCount_; ++k) {
      if (attributes_[k].name == attribute) {
        Refuse(Fault::XmlTwoAttributes, {Tag(name_), Shown(attribute)});
      }
    }
    if (attributeCount_ == MostAttributes) {
      Refuse(Fault::XmlManyAttributes, {Tag(name_)});
    }
    // Entries past attributeCount_ are left over from earlier tags and are used again; the vector
    // grows only when all of them are taken.
    if (attributes_.size() == attributeCount_) {
      attributes_.emplace_back();
    }
    ReadAttribute& read = attributes_[attributeCount_];
    read.name = attribute;
    read.value.clear();
    ++at_;
    while (at_ < close) {
      if (document_[at_] == '&') {
        // The closing quote is the bound, so a reference cannot take its semicolon from beyond the
        // value.
        AppendReference(close, read.value);
        continue;
      }
      if (document_[at_] == '<') {
        Refuse(Fault::XmlAngleInValue, {Tag(name_)});
      }
      const std::size_t end = std::min(document_.find_first_of("&<", at_), close);
      const std::size_t from = read.value.size();
      AppendCharacters(document_.substr(at_, end - at_), read.value);
      // XML reads a line end or tab in a value as a space. Only the characters just added are
      // changed, from `from` on, so that a line feed written as "&#10;" is kept.
      std::replace_if(
          read.value.begin() + static_cast<std::ptrdiff_t>(from), read.value.end(),
          [](char c) { return c == '\n' || c == '\t'; }, ' ');
      at_ = end;
    }
    at_ = close + 1;
    ++attributeCount_;
  }
  // Tested before the push, so the 64th level is accepted and the 65th refused, an empty-element
  // tag included.
  if (open_.size() == MostXmlDepth) {
    Refuse(Fault::XmlTooDeep);
  }
  open_.push_back(name_);
  rootSeen_ = true;
  doctypeAllowed_ = false;
}

void XmlReader::ReadEndTag() {
  at_ += 2;
  const std::string_view name = ReadName();
  SkipBlanks();
  if (name.empty() || !StartsWith(">")) {
    Refuse(Fault::XmlEndTagBroken);
  }
  ++at_;
  if (open_.empty()) {
    Refuse(Fault::XmlEndTagAlone, {Shown(name)});
  }
  // Tags must close in the reverse order of opening; "<a><b></a>" is refused here with both names.
  if (name != open_.back()) {
    Refuse(Fault::XmlEndTagOther, {Shown(name), Tag(open_.back())});
  }
  name_ = name;
  open_.pop_back();
}

// Nothing of a DOCTYPE is used: an external one is never fetched, and one
// that declares entities of its own is refused rather than expanded.
void XmlReader::ReadDoctype() {
  // Cleared by the first DOCTYPE and by the first start tag, so there is at most one and it stands
  // before the root.
  if (!doctypeAllowed_) {
    Refuse(Fault::XmlLateDoctype);
  }
  doctypeAllowed_ = false;
  at_ += 9;
  while (at_ < document_.size()) {
    const char c = document_[at_];
    // Quoted parts are jumped over whole, so a ">" or "[" inside them neither ends the DOCTYPE nor
    // has it refused. A quote that is never closed leaves the loop for the refusal below.
    if (c == '"' || c == '\'') {
      const std::size_t close = document_.find(c, at_ + 1);
      if (close == std::string_view::npos) {
        break;
      }
      at_ = close + 1;
    } else if (c == '[') {
      Refuse(Fault::XmlDoctypeDeclarations);
    } else if (c == '>') {
      ++at_;
      return;
    } else {
      ++at_;
    }
  }
  Refuse(Fault::XmlDoctypeNotEnded);
}

void XmlReader::SkipComment() {
  // The search begins after the opening "<!--", so that the dashes of "<!-->" do not serve as the
  // end too.
  const std::size_t end = document_.find("-->", at_ + 4);
  if (end == std::string_view::npos) {
    // Uses at_ and not the token's start, since ReadText comes here too, with its token perhaps
    // begun many lines before.
    RefuseAt(at_, Fault::XmlCommentNotEnded);
  }
  at_ = end + 3;
}

void XmlReader::SkipProcessingInstruction() {
  const std::size_t start = at_;
  at_ += 2;
  const std::string_view target = ReadName();
  if (target.empty()) {
    RefuseAt(start, Fault::XmlStrayQuestion);
  }
  // The name is reserved in any case of its letters, and the constructor has already read a
  // declaration at the proper place.
  if (EqualsIgnoringCase(target, "xml")) {
    RefuseAt(start, Fault::XmlLateDeclaration);
  }
  const std::size_t end = document_.find("?>", at_);
  if (end == std::string_view::npos) {
    RefuseAt(start, Fault::XmlInstructionNotEnded);
  }
  at_ = end + 2;
}

// Gathers characters, references and CDATA into one text across comments and instructions, and
// stops at a tag, which stays unread for Next.
bool XmlReader::ReadText() {
  while (at_ < document_.size()) {
    if (document_[at_] == '<') {
      if (StartsWith("<![CDATA[")) {
        if (open_.empty()) {
          RefuseAt(at_, Fault::XmlCdataOutside);
        }
        const std::size_t end = document_.find("]]>", at_ + 9);
        if (end == std::string_view::npos) {
          RefuseAt(at_, Fault::XmlCdataNotEnded);
        }
        // The section's characters are copied with their ampersands and angle brackets as they
        // stand; only line ends and control characters get the usual treatment.
        AppendCharacters(document_.substr(at_ + 9, end - at_ - 9), text_);
        at_ = end + 3;
      } else if (StartsWith("<!--")) {
        SkipComment();
      } else if (StartsWith("<?")) {
        SkipProcessingInstruction();
      } else {
        break;
      }
    } else if (document_[at_] == '&') {
      AppendReference(document_.size(), text_);
    } else {
      const std::size_t end = std::min(document_.find_first_of("<&", at_), document_.size());
      AppendCharacters(document_.substr(at_, end - at_), text_);
      at_ = end;
    }
  }
  if (!open_.empty()) {
    return !text_.empty();
  }
  // Outside the root only blanks may stand; they make no token, and text_ is emptied so that none
  // of them remain in it.
  if (!std::all_of(text_.begin(), text_.end(), IsBlank)) {
    Refuse(rootSeen_ ? Fault::XmlTextAfterRoot : Fault::XmlTextBeforeRoot);
  }
  text_.clear();
  return false;
}

// Line ends become line feeds, as XML reads them.
void XmlReader::AppendCharacters(std::string_view characters, std::string& out) const {
  std::size_t runStart = 0;
  for (std::size_t k = 0; k < characters.size(); ++k) {
    const char c = characters[k];
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') {
      continue;
    }
    if (c != '\r') {
      // The difference of the pointers gives the place in the document, so `characters` must be a
      // view into document_ and not into a copy.
      RefuseAt(static_cast<std::size_t>(characters.data() - document_.data()) + k,
               Fault::XmlControl);
    }
    out.append(characters.substr(runStart, k - runStart));
    out += '\n';
    if (k + 1 < characters.size() && characters[k + 1] == '\n') {
      ++k;
    }
    runStart = k + 1;
  }
  out.append(characters.substr(runStart));
}

void XmlReader::AppendReference(std::size_t end, std::string& out) {
  const std::size_t start = at_;
  // Keeps the search for the semicolon short, so that a text full of bare ampersands is not
  // scanned to its end for each one.
  const std::size_t limit = std::min(end, at_ + 1 + MostReferenceBytes);
  const std::size_t semicolon = document_.substr(0, limit).find(';', at_ + 1);
  if (semicolon == std::string_view::npos) {
    RefuseAt(start, Fault::XmlStrayAmpersand);
  }
  const std::string_view body = document_.substr(at_ + 1, semicolon - at_ - 1);
  // The reader moves on before the body is checked, which is why the refusals below use `start`.
  at_ = semicolon + 1;
  if (body.starts_with('#')) {
    // Only a small x marks hexadecimal; in "#X41" the X is taken for a decimal digit and refused.
    const bool hexadecimal = body.starts_with("#x");
    const std::string_view digits = body.substr(hexadecimal ? 2 : 1);
    if (digits.empty()) {
      RefuseAt(start, Fault::XmlReferenceNoDigits);
    }
    std::uint32_t value = 0;
    for (char c : digits) {
      const int digit = DigitValue(c, hexadecimal);
      if (digit < 0) {
        RefuseAt(start, Fault::XmlReferenceStray);
      }
      value = value * (hexadecimal ? 16U : 10U) + static_cast<std::uint32_t>(digit);
      // Tested after each digit, so the value cannot overflow however many follow: it is at most
      // 0x10FFFF before the next step, and sixteen times that still fits in 32 bits. "233" passes
      // through 2, 23 and 233.
      if (value > 0x10FFFF) {
        RefuseAt(start, Fault::XmlReferencePast);
      }
    }
    if (!IsXmlCharacter(value)) {
      RefuseAt(start, Fault::XmlReferenceNotAllowed);
    }
    // Goes straight to the output and not through AppendCharacters, so "&#13;" stays a carriage
    // return.
    AppendUtf8(value, out);
    return;
  }
  // The two tables are matched by index and must keep the same order.
  constexpr std::string_view Names[] = {"lt", "gt", "amp", "quot", "apos"};
  constexpr std::string_view Characters = "<>&\"'";
  for (std::size_t k = 0; k < Characters.size(); ++k) {
    if (body == Names[k]) {
      out += Characters[k];
      return;
    }
  }
  if (!IsName(body)) {
    RefuseAt(start, Fault::XmlStrayAmpersand);
  }
  RefuseAt(start, Fault::XmlUnknownEntity, {Shown(body)});
}

// Leaves at_ where it is and returns an empty view when no name starts here; callers test for
// that.
std::string_view XmlReader::ReadName() {
  const std::size_t start = at_;
  if (at_ < document_.size() && IsNameStart(document_[at_])) {
    while (at_ < document_.size() && IsNameByte(document_[at_])) {
      ++at_;
    }
  }
  return document_.substr(start, at_ - start);
}

void XmlReader::SkipBlanks() {
  while (at_ < document_.size() && IsBlank(document_[at_])) {
    ++at_;
  }
}

// at_ never passes the document's size, which substr relies on; at the end the rest is empty and
// no prefix matches.
bool XmlReader::StartsWith(std::string_view prefix) const {
  return document_.substr(at_).starts_with(prefix);
}
