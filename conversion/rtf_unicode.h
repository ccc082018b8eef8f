#pragma once

// A character outside ASCII in the RTF body: one escape "\uN?" for each of
// its UTF-16 units, N as a signed 16-bit number, and "?" for the readers
// that show no Unicode. The document itself stays 7-bit.

#include <array>
#include <cstddef>
#include <string_view>

class RtfUnicodeEscape {
public:
  // `utf8` is one well-formed sequence of two to four bytes.
  explicit RtfUnicodeEscape(std::string_view utf8);
  std::string_view View() const { return {bytes_.data(), length_}; }

private:
  void AppendUnit(unsigned unit);

  // Two escapes of "\u-32768?" at the most.
  std::array<char, 18> bytes_{};
  std::size_t length_ = 0;
};
