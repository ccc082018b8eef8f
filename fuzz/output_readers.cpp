/*
 * Independent readers check a finished output from its bytes alone: an XML text, a MIDI file, a
 * WAV file and a PDF. The result reads two ways: for XML and PDF an empty optional means no
 * problem was found and a string names the first one, while for MIDI and WAV an empty optional
 * means the file was refused and a value holds the length of each note or sound. The MIDI and WAV
 * readers also set a reference argument, once the header has passed. The work is done on views
 * into the caller's bytes, and each function keeps its state to itself.
 */
#include "fuzz/output_readers.h"

#include <charconv>
#include <cstddef>

namespace {

bool IsNameChar(char c) {
  // Bytes from 0x80 up pass, so a UTF-8 name is taken without decoding it. The cast matters where
  // char is signed, since such bytes would compare as negative.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A reference after "&" up to ";": a predefined entity, or a decimal or
// hexadecimal character reference.
bool IsReference(std::string_view text) {
  if (text == "amp" || text == "lt" || text == "gt" || text == "quot" || text == "apos") {
    return true;
  }
  if (text.size() < 2 || text[0] != '#') {
    return false;
  }
  bool hex = text[1] == 'x';
  std::string_view digits = text.substr(hex ? 2 : 1);
  unsigned value = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  // The number has to use up all the digits, so "#x41" gives 65 but "#6x" fails; a value too large
  // for unsigned sets the error, and "#0" is refused.
  return !digits.empty() && error == std::errc{} && end == digits.data() + digits.size() &&
         value > 0;
}

// Character data up to `end`: no "<", every "&" a reference.
bool IsCharacterData(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '<') {
      return false;
    }
    if (text[at] == '&') {
      std::size_t semicolon = text.find(';', at);
      if (semicolon == std::string_view::npos ||
          !IsReference(text.substr(at + 1, semicolon - at - 1))) {
        return false;
      }
      // Resumes at the semicolon, and the loop's increment then steps past it.
      at = semicolon;
    }
  }
  return true;
}

// The attributes of a start tag, between its name and its ">" or "/>".
bool AreAttributes(std::string_view text) {
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && IsSpace(text[at])) {
      ++at;
    }
    if (at == text.size()) {
      return true;
    }
    std::size_t name = at;
    while (at < text.size() && IsNameChar(text[at])) {
      ++at;
    }
    // The "=" and the opening quote must follow the name directly, with no blank between. The
    // bound on at + 1 keeps the look at the quote inside the text.
    if (at == name || at + 1 >= text.size() || text[at] != '=' ||
        (text[at + 1] != '"' && text[at + 1] != '\'')) {
      return false;
    }
    char quote = text[at + 1];
    std::size_t close = text.find(quote, at + 2);
    if (close == std::string_view::npos || !IsCharacterData(text.substr(at + 2, close - at - 2))) {
      return false;
    }
    at = close + 1;
    // Attributes need a blank between them: a="1"b="2" is refused.
    if (at < text.size() && !IsSpace(text[at])) {
      return false;
    }
  }
}

} // namespace

// Walks from tag to tag with a stack of the open elements' names. The names are views into the
// text, so they need no copies, and an end tag must match the top of the stack exactly.
std::optional<std::string> XmlProblem(std::string_view text) {
  std::vector<std::string_view> open;
  bool rootSeen = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t tag = text.find('<', at);
    std::string_view data =
        text.substr(at, tag == std::string_view::npos ? text.size() - at : tag - at);
    if (!IsCharacterData(data)) {
      return "character data with a bare < or &: " + std::string(data.substr(0, 60));
    }
    if (open.empty() && data.find_first_not_of(" \r\n\t") != std::string_view::npos) {
      return "text outside the root element";
    }
    if (tag == std::string_view::npos) {
      break;
    }
    std::string_view rest = text.substr(tag);
    // A comment may hold ">" and so runs to "-->"; an instruction runs to "?>".
    std::string_view ending = rest.starts_with("<?")     ? "?>"
                              : rest.starts_with("<!--") ? "-->"
                                                         : ">";
    std::size_t end = rest.find(ending);
    if (end == std::string_view::npos) {
      return "a tag that never ends";
    }
    std::string_view inside = rest.substr(1, end - 1);
    at = tag + end + ending.size();
    if (rest.starts_with("<?") || rest.starts_with("<!")) {
      continue;
    }
    if (inside.starts_with('/')) {
      if (open.empty() || open.back() != inside.substr(1)) {
        return "an end tag that closes nothing open: " + std::string(inside);
      }
      open.pop_back();
      continue;
    }
    bool empty = inside.ends_with('/');
    std::string_view body = empty ? inside.substr(0, inside.size() - 1) : inside;
    std::size_t nameEnd = 0;
    while (nameEnd < body.size() && IsNameChar(body[nameEnd])) {
      ++nameEnd;
    }
    if (nameEnd == 0 || !AreAttributes(body.substr(nameEnd))) {
      return "a malformed start tag: " + std::string(inside.substr(0, 60));
    }
    // An empty stack after a root was seen means that root has closed, so "<a/><b/>" fails here at
    // "<b/>".
    if (open.empty() && rootSeen) {
      return "a second root element";
    }
    rootSeen = true;
    if (!empty) {
      open.push_back(body.substr(0, nameEnd));
    }
  }
  // A text with no element at all, the empty one included, also ends here.
  if (!open.empty() || !rootSeen) {
    return "the root element is not closed";
  }
  return std::nullopt;
}

namespace {

// A cursor over bytes that checks nothing in Byte, BigEndian and Take: callers ask Left first.
// Going past the end would break Left as well, because its unsigned subtraction relies on at_
// never exceeding the size.
class ByteReader {
public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  bool Left(std::size_t count) const { return bytes_.size() - at_ >= count; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(bytes_[at_++]); }
  std::uint32_t BigEndian(std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < count; ++k) {
      value = (value << 8U) | Byte();
    }
    return value;
  }
  std::string_view Take(std::size_t count) {
    std::string_view taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }
  // A variable-length quantity of at most four bytes.
  std::optional<std::uint32_t> Quantity() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      if (!Left(1)) {
        return std::nullopt;
      }
      std::uint8_t byte = Byte();
      // Seven bits a byte, the highest first: 0x83 0x60 gives 3 * 128 + 96 = 480. A fourth byte
      // that still has its top bit set makes the quantity unreadable.
      value = (value << 7U) | (byte & 0x7FU);
      if ((byte & 0x80U) == 0) {
        return value;
      }
    }
    return std::nullopt;
  }

private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct SoundingNote {
  std::uint8_t key;
  std::uint32_t start;
  std::size_t index;
};

} // namespace

// Lengths are in ticks and stand in the order of the note-ons; a note's slot is reserved when it
// starts and filled when it ends.
std::optional<std::vector<std::uint32_t>> MidiNoteLengths(std::string_view file,
                                                          std::uint32_t& ticksPerQuarter) {
  ByteReader reader(file);
  if (!reader.Left(14) || reader.Take(4) != "MThd" || reader.BigEndian(4) != 6) {
    return std::nullopt;
  }
  reader.BigEndian(2);
  std::uint32_t tracks = reader.BigEndian(2);
  ticksPerQuarter = reader.BigEndian(2);
  std::vector<std::uint32_t> lengths;
  std::vector<SoundingNote> sounding;
  for (std::uint32_t track = 0; track < tracks; ++track) {
    if (!reader.Left(8) || reader.Take(4) != "MTrk") {
      return std::nullopt;
    }
    std::uint32_t length = reader.BigEndian(4);
    if (!reader.Left(length)) {
      return std::nullopt;
    }
    // A reader of the track's own bytes keeps an event from running on into the next chunk.
    ByteReader events(reader.Take(length));
    std::uint32_t now = 0;
    std::uint8_t running = 0;
    while (!events.AtEnd()) {
      std::optional<std::uint32_t> delta = events.Quantity();
      if (!delta || !events.Left(1)) {
        return std::nullopt;
      }
      now += *delta;
      std::uint8_t status = events.Byte();
      if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        // A meta event has a type byte before its length; a system exclusive one goes straight to
        // the length.
        if (status == 0xFF && events.Left(1)) {
          events.Byte();
        }
        std::optional<std::uint32_t> size = events.Quantity();
        if (!size || !events.Left(*size)) {
          return std::nullopt;
        }
        events.Take(*size);
        continue;
      }
      std::uint8_t first = 0;
      // A byte below 0x80 is already the first data byte, under the last channel status. Zero in
      // running means there was none yet in this track.
      if (status < 0x80) {
        if (running == 0) {
          return std::nullopt;
        }
        first = status;
        status = running;
      } else {
        running = status;
        if (!events.Left(1)) {
          return std::nullopt;
        }
        first = events.Byte();
      }
      std::uint8_t kind = status & 0xF0U;
      // Program change and channel pressure carry a single data byte.
      bool twoBytes = kind != 0xC0 && kind != 0xD0;
      std::uint8_t second = 0;
      if (twoBytes) {
        if (!events.Left(1)) {
          return std::nullopt;
        }
        second = events.Byte();
      }
      if (kind == 0x90 && second > 0) {
        sounding.push_back({first, now, lengths.size()});
        lengths.push_back(0);
      } else if (kind == 0x80 || (kind == 0x90 && second == 0)) {
        for (std::size_t k = 0; k < sounding.size(); ++k) {
          if (sounding[k].key == first) {
            lengths[sounding[k].index] = now - sounding[k].start;
            sounding.erase(sounding.begin() + static_cast<std::ptrdiff_t>(k));
            break;
          }
        }
      }
    }
  }
  // A note still sounding or bytes after the last track refuse the file.
  if (!sounding.empty() || !reader.AtEnd()) {
    return std::nullopt;
  }
  return lengths;
}

namespace {

std::uint32_t LittleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t k = bytes.size(); k > 0; --k) {
    value = value << 8 | static_cast<unsigned char>(bytes[k - 1]);
  }
  return value;
}

} // namespace

std::optional<std::vector<std::uint32_t>> WavSoundLengths(std::string_view file,
                                                          std::uint32_t& samples) {
  // The explicit length is needed because the literal holds zero bytes, at the first of which the
  // view would otherwise end.
  constexpr std::string_view format(
      "fmt \x10\0\0\0\x01\0\x01\0\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0", 24);
  constexpr std::size_t header = 44;
  if (file.size() < header || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE" ||
      file.substr(12, format.size()) != format || file.substr(36, 4) != "data" ||
      LittleEndian(file.substr(4, 4)) != file.size() - 8 ||
      LittleEndian(file.substr(40, 4)) != file.size() - header || file.size() % 2 != 0) {
    return std::nullopt;
  }
  // Fewer zero samples than this in a row belong to the sound around them: 3 nonzero samples, 10
  // zeros and 2 nonzero make one sound of 15, but with 44 zeros between they make two, of 3 and 2.
  constexpr std::uint32_t silence = 44;
  std::vector<std::uint32_t> lengths;
  samples = static_cast<std::uint32_t>((file.size() - header) / 2);
  // Starting as if after a silence makes the first nonzero sample open a sound, so lengths.back()
  // below has an element.
  std::uint32_t quiet = silence;
  std::uint32_t start = 0;
  for (std::uint32_t k = 0; k < samples; ++k) {
    if (LittleEndian(file.substr(header + 2 * k, 2)) == 0) {
      ++quiet;
      continue;
    }
    if (quiet >= silence) {
      start = k;
      lengths.push_back(0);
    }
    // Counted up to the latest nonzero sample, so the zeros after a sound are left out.
    lengths.back() = k + 1 - start;
    quiet = 0;
  }
  return lengths;
}

std::optional<std::string> PdfOffsetProblem(std::string_view file) {
  if (!file.starts_with("%PDF-")) {
    return "no %PDF- header";
  }
  // The last startxref in the file is the one followed.
  std::size_t startxref = file.rfind("startxref\n");
  if (startxref == std::string_view::npos) {
    return "no startxref";
  }
  std::size_t table = 0;
  std::string_view digits = file.substr(startxref + 10);
  if (std::from_chars(digits.data(), digits.data() + digits.size(), table).ec != std::errc{} ||
      !file.substr(table).starts_with("xref\n0 ")) {
    return "startxref does not point at the table";
  }
  // Skips the 7 bytes of "xref\n0 " to the number of entries.
  std::string_view counted = file.substr(table + 7);
  std::size_t count = 0;
  auto [afterCount, error] =
      std::from_chars(counted.data(), counted.data() + counted.size(), count);
  if (error != std::errc{} || afterCount == counted.data() + counted.size() ||
      *afterCount != '\n') {
    return "the table's size does not read";
  }
  std::string_view entries =
      counted.substr(static_cast<std::size_t>(afterCount - counted.data()) + 1);
  for (std::size_t object = 0; object < count; ++object) {
    // Entries are 20 bytes each, so object 3's starts at byte 60; byte 17 tells a free entry from
    // one in use.
    if (entries.size() < 20 * (object + 1)) {
      return "the table ends early";
    }
    std::string_view entry = entries.substr(20 * object, 20);
    if (entry[17] == 'f') {
      continue;
    }
    std::size_t offset = 0;
    // Digits that do not read leave the offset 0, where the file's header stands, so the
    // comparison below fails.
    std::from_chars(entry.data(), entry.data() + 10, offset);
    std::string opening = std::to_string(object) + " 0 obj";
    if (offset >= file.size() || !file.substr(offset).starts_with(opening)) {
      return "entry " + std::to_string(object) + " points elsewhere";
    }
  }
  return std::nullopt;
}
