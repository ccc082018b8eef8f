#pragma once

// Bytes of the input as the text of an XML 1.0 document in UTF-8.
//
// A well-formed UTF-8 sequence is its character. Any other byte is the
// character of Windows-1252 that it stands for, as a word processor shows it
// in the ANSI code page of the RTF document. A character that XML 1.0 cannot
// hold is left out: the control characters below U+0020 other than tab, line
// feed and carriage return, U+FFFE and U+FFFF, and the five bytes that
// Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D). The markup characters
// & < > " ' are written as entity references, so the text is valid in an
// element and in an attribute value alike.

#include <string>
#include <string_view>

void AppendXmlText(std::string_view bytes, std::string& out);
// One character as XML text, by the same rules.
void AppendXmlCharacter(char32_t character, std::string& out);
// The characters of the bytes as the rules above read them, those that XML
// cannot hold included.
std::u32string CharactersOf(std::string_view bytes);
