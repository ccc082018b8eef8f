// Input bytes as XML text: UTF-8 where it is well-formed, Windows-1252 for
// any other byte, markup escaped, and what XML 1.0 cannot hold left out.

#include "melody/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string XmlTextOf(const std::string& bytes) {
  std::string text;
  AppendXmlText(bytes, text);
  return text;
}

TEST(XmlText, EachByteOrSequenceAsXmlText) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"a/Z", "a/Z"},
      {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
      {"\t\n\r", "\t\n\r"},
      // Control characters that XML 1.0 cannot hold.
      {"\x00\x01\x08\x0B\x0C\x1F"s, ""},
      {"\x7F", "\x7F"},
      // Well-formed UTF-8 of two, three and four bytes.
      {"\xC5\x99", "\xC5\x99"},                                 // U+0159
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                         // U+20AC
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                 // U+1F600
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                 // U+10FFFF
      {"\xC2\x85", "\xC2\x85"},                                 // U+0085, a character XML holds
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\xEF\xBF\xBD"}, // U+FFFE, U+FFFF, U+FFFD
      // Lone bytes of Windows-1252.
      {"\xE9", "\xC3\xA9"},                             // U+00E9
      {"\x80\x9A\x9F", "\xE2\x82\xAC\xC5\xA1\xC5\xB8"}, // U+20AC U+0161 U+0178
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},                 // U+00A0 U+00FF
      {"\x81\x8D\x8F\x90\x9D", ""},                     // undefined there
      // Sequences that are no UTF-8, byte by byte.
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                 // overlong: U+00C0 U+00AF
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate: U+00ED U+00A0 U+20AC
      // Past U+10FFFF: U+00F4, 90 undefined, U+20AC twice.
      {"\xF4\x90\x80\x80", "\xC3\xB4\xE2\x82\xAC\xE2\x82\xAC"},
      {"\xC3", "\xC3\x83"},                 // a lead byte at the end
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"}, // a sequence cut short
      {"\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"}, // both in one text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlTextOf(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

} // namespace
