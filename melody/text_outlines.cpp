/*
 * Splits the outlines' bytes into views of their tables and records, copying nothing, so the bytes
 * must outlive the result. Read checks the layout once; Advance, End and Record then index without
 * checks of their own, for glyphs below the count.
 */
#include "melody/text_outlines.h"

#include "melody/text_metrics.h"

#include <algorithm>

namespace {

constexpr std::size_t HeadSize = 54;
constexpr std::size_t HheaSize = 36;
constexpr std::size_t MaxpSize = 32;
constexpr std::size_t PostSize = 32;
// A record with contours begins with its count and its box.
constexpr std::size_t RecordHeaderSize = 10;

} // namespace

// The cast keeps a byte of 0x80 or more from being sign-extended over the higher bits; 0x01 0x2C
// gives 300.
std::uint32_t BigEndian(std::string_view bytes, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < size; ++k) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + k]);
  }
  return value;
}

std::optional<TextOutlines> TextOutlines::Read(std::string_view bytes) {
  const std::size_t description = bytes.find('\0');
  if (description == std::string_view::npos) {
    return std::nullopt;
  }
  bytes.remove_prefix(description + 1);
  TextOutlines outlines;
  if (bytes.size() < 2) {
    return std::nullopt;
  }
  outlines.count_ = BigEndian(bytes, 0, 2);
  // One more than the characters, for the box at glyph 0.
  if (outlines.count_ != text_metrics::Characters.size() + 1) {
    return std::nullopt;
  }
  std::size_t at = 2;
  // `at` moves on even past the end, where substr would throw without the min, so one check after
  // the last table catches a short piece.
  auto take = [&](std::size_t size) {
    const std::string_view piece = bytes.substr(std::min(at, bytes.size()), size);
    at += size;
    return piece;
  };
  outlines.head = take(HeadSize);
  outlines.hhea = take(HheaSize);
  outlines.maxp = take(MaxpSize);
  outlines.post = take(PostSize);
  outlines.advances_ = take(2 * outlines.count_);
  outlines.ends_ = take(4 * outlines.count_);
  if (at > bytes.size()) {
    return std::nullopt;
  }
  outlines.records_ = bytes.substr(at);
  std::uint32_t start = 0;
  for (std::size_t glyph = 0; glyph < outlines.count_; ++glyph) {
    const std::uint32_t end = outlines.End(glyph);
    // Equal ends mean an empty record: ends of 40, 40 and 90 leave glyph 1 empty and give glyph 2
    // bytes 40 to 89.
    if (end < start || end > outlines.records_.size() ||
        (end != start && end - start < RecordHeaderSize)) {
      return std::nullopt;
    }
    start = end;
  }
  if (start != outlines.records_.size()) {
    return std::nullopt;
  }
  return outlines;
}

std::uint32_t TextOutlines::End(std::size_t glyph) const { return BigEndian(ends_, 4 * glyph, 4); }

std::uint16_t TextOutlines::Advance(std::size_t glyph) const {
  return static_cast<std::uint16_t>(BigEndian(advances_, 2 * glyph, 2));
}

std::string_view TextOutlines::Record(std::size_t glyph) const {
  const std::uint32_t start = glyph == 0 ? 0 : End(glyph - 1);
  return records_.substr(start, End(glyph) - start);
}
