/*
 * Turns input bytes into characters and characters into escaped UTF-8. CharactersOf tries a UTF-8
 * sequence at the front of what is left and falls back to one Windows-1252 byte, so no input makes
 * it fail. AppendXmlText passes each character to AppendXmlCharacter, which alone decides what is
 * escaped or dropped.
 */
#include "melody/xml_text.h"

#include <array>
#include <cstddef>

namespace {

// The characters of the bytes 80 to 9F in Windows-1252; 0 where it has none.
constexpr std::array<char32_t, 32> Windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct Decoded {
  char32_t character;
  std::size_t length;
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The well-formed UTF-8 sequence at the start of `bytes`: no overlong form,
// no surrogate, nothing above U+10FFFF. A length of 0 where there is none.
Decoded DecodeUtf8(std::string_view bytes) {
  // `bytes` must not be empty, as the lead is read before the size is checked. ASCII also returns
  // length 0 and comes out unchanged through Windows1252.
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byteAt(0);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // C0 and C1 could only begin overlong forms, and leads above F4 only characters past U+10FFFF.
  // The size check must come before the loop reads the continuation bytes.
  if (lead < 0xC2 || lead > 0xF4 || bytes.size() < length) {
    return {0, 0};
  }
  // Keeps the lead's payload bits: E2 82 AC has length 3, mask 0F, and builds 2, 82, then 20AC,
  // the euro sign.
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byteAt(i))) {
      return {0, 0};
    }
    character = (character << 6) | (byteAt(i) & 0x3F);
  }
  // Indexed by length, the least character that needs so many bytes: E0 80 AF decodes to 2F, below
  // 800, and is refused as overlong.
  constexpr std::array<char32_t, 5> Smallest = {0, 0, 0x80, 0x800, 0x10000};
  bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (character < Smallest[length] || surrogate || character > 0x10FFFF) {
    return {0, 0};
  }
  return {character, length};
}

char32_t Windows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
}

bool IsXmlCharacter(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendUtf8(char32_t c, std::string& out) {
  auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

} // namespace

void AppendXmlCharacter(char32_t c, std::string& out) {
  switch (c) {
  case '&':
    out += "&amp;";
    return;
  case '<':
    out += "&lt;";
    return;
  case '>':
    out += "&gt;";
    return;
  case '"':
    out += "&quot;";
    return;
  case '\'':
    out += "&apos;";
    return;
  default:
    if (IsXmlCharacter(c)) {
      AppendUtf8(c, out);
    }
  }
}

std::u32string CharactersOf(std::string_view bytes) {
  std::u32string characters;
  while (!bytes.empty()) {
    Decoded decoded = DecodeUtf8(bytes);
    if (decoded.length == 0) {
      // Only one byte is consumed, so a valid sequence right after a stray byte is still found,
      // and the loop always advances.
      decoded = {Windows1252(static_cast<unsigned char>(bytes[0])), 1};
    }
    characters.push_back(decoded.character);
    bytes.remove_prefix(decoded.length);
  }
  return characters;
}

void AppendXmlText(std::string_view bytes, std::string& out) {
  for (char32_t character : CharactersOf(bytes)) {
    AppendXmlCharacter(character, out);
  }
}
