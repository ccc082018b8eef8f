#pragma once

// A number in upper-case hexadecimal, a fixed count of digits wide with
// leading zeros, as the failure report gives a place and the PDF a UTF-16
// unit: written here, not by printf, whose code the page's core would carry.

#include <array>
#include <cstdint>
#include <string_view>

template <std::size_t Digits> constexpr std::array<char, Digits> UpperHex(std::uint32_t value) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  std::array<char, Digits> digits{};
  for (std::size_t k = Digits; k-- > 0; value >>= 4U) {
    digits[k] = HexDigits[value & 0xFU];
  }
  return digits;
}

static_assert(UpperHex<8>(0x428E)[4] == '4' && UpperHex<8>(0x428E)[7] == 'E' &&
              UpperHex<8>(0x428E)[0] == '0');
