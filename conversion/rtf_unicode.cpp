/*
 * Decodes one UTF-8 sequence to its code point and spells that as one or two escapes in a fixed
 * buffer.
 */
#include "conversion/rtf_unicode.h"

#include <charconv>
#include <cstdint>

namespace {

std::uint32_t CodePointOf(std::string_view utf8) {
  auto lead = static_cast<unsigned char>(utf8[0]);
  std::uint32_t codePoint = lead < 0xE0 ? lead & 0x1FU : lead < 0xF0 ? lead & 0x0FU : lead & 0x07U;
  for (char byte : utf8.substr(1)) {
    codePoint = (codePoint << 6U) | (static_cast<unsigned char>(byte) & 0x3FU);
  }
  return codePoint;
}

} // namespace

RtfUnicodeEscape::RtfUnicodeEscape(std::string_view utf8) {
  std::uint32_t codePoint = CodePointOf(utf8);
  if (codePoint > 0xFFFF) {
    // A surrogate pair: U+1D11E gives the offset 0xD11E, so the units are 0xD834 and 0xDD1E.
    std::uint32_t offset = codePoint - 0x10000;
    AppendUnit(0xD800 + (offset >> 10U));
    AppendUnit(0xDC00 + (offset & 0x3FFU));
  } else {
    AppendUnit(codePoint);
  }
}

void RtfUnicodeEscape::AppendUnit(unsigned unit) {
  int signedUnit = unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
  bytes_[length_++] = '\\';
  bytes_[length_++] = 'u';
  char* end = bytes_.data() + bytes_.size();
  auto [next, error] = std::to_chars(bytes_.data() + length_, end, signedUnit);
  length_ = static_cast<std::size_t>(next - bytes_.data());
  bytes_[length_++] = '?';
}
