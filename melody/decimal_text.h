#pragma once

// Numbers as the picture formats write them: fixed decimals with a point,
// whatever the locale.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Appends `value` with `decimals` digits (0 to 6) after the point, rounded
// half away from zero, trailing zeros and a trailing point left out ("12.5",
// "-3", "0"). A value of 10^18 units of the last decimal or more, far beyond
// any size of a picture, is written as that bound.
void AppendDecimal(std::string& out, double value, int decimals = 3);
// The same text, written so that it ends at `end`, which at least
// MostDecimalLength bytes precede; gives where it starts.
inline constexpr std::size_t MostDecimalLength = 24;
char* DecimalBackwards(double value, int decimals, char* end);
std::string DecimalText(double value, int decimals = 3);

// The texts of the numbers that repeat from call to call (the heights of a
// system's heads and stems, the widths of its stems), each made again only
// when another number has taken its slot since.
class DecimalCache {
public:
  // The text, with MostDecimalLength bytes readable from its start.
  std::string_view Text(double value, int decimals = 3);

private:
  struct Slot {
    double value = 0;
    int decimals = -1;
    std::size_t start = 0;
    // The text ends in the middle, so that the bytes after it are the
    // slot's own.
    std::array<char, 2 * MostDecimalLength> text{};
  };
  std::array<Slot, 64> slots_{};
};
