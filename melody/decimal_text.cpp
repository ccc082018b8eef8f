#include "melody/decimal_text.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<std::uint64_t, 7> PowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr double LargestScaled = 1e18;

// Rounded half up, exactly: below 2^53 the fraction cut off is exact, and
// above it every double is whole.
std::uint64_t RoundedHalfUp(double nonNegative) {
  auto whole = static_cast<std::uint64_t>(nonNegative);
  return nonNegative - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Writes the digits of `value` backwards from `end`, two at a time, and
// zeros before them up to `width` digits; gives where they start.
template <typename Unsigned> char* DigitsBackwards(Unsigned value, int width, char* end) {
  while (value >= 100) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    end -= 2;
    end[0] = DigitPairs[pair];
    end[1] = DigitPairs[pair + 1];
    width -= 2;
  }
  if (value >= 10) {
    const auto pair = static_cast<std::size_t>(value) * 2;
    end -= 2;
    end[0] = DigitPairs[pair];
    end[1] = DigitPairs[pair + 1];
    width -= 2;
  } else {
    *--end = static_cast<char>('0' + value);
    width -= 1;
  }
  for (; width > 0; --width) {
    *--end = '0';
  }
  return end;
}

// The text of `units` of 1/scale, backwards from `end`: the whole part,
// then the decimals without their trailing zeros.
template <typename Unsigned>
char* UnitsBackwards(Unsigned units, Unsigned scale, int decimals, char* end) {
  Unsigned fraction = units % scale;
  if (decimals == 2 && fraction != 0) {
    // Hundredths, the pictures' positions: one digit or two.
    if (fraction % 10 == 0) {
      *--end = static_cast<char>('0' + fraction / 10);
    } else {
      end -= 2;
      end[0] = DigitPairs[2 * static_cast<std::size_t>(fraction)];
      end[1] = DigitPairs[2 * static_cast<std::size_t>(fraction) + 1];
    }
    *--end = '.';
  } else if (fraction != 0) {
    int fractionDigits = decimals;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --fractionDigits;
    }
    end = DigitsBackwards(fraction, fractionDigits, end);
    *--end = '.';
  }
  return DigitsBackwards(units / scale, 1, end);
}

} // namespace

// Whole numbers only, so that the text is exact and needs no floating-point
// conversion of the library.
char* DecimalBackwards(double value, int decimals, char* end) {
  const std::uint64_t scale = PowersOfTen[static_cast<std::size_t>(decimals)];
  // Written so that a NaN, which no comparison holds for, takes the bound.
  const double magnitude = std::fabs(value) * static_cast<double>(scale);
  const std::uint64_t units = RoundedHalfUp(magnitude < LargestScaled ? magnitude : LargestScaled);
  // Most numbers of a picture fit 32 bits, whose division is the cheaper.
  char* start = units <= UINT32_MAX
                    ? UnitsBackwards(static_cast<std::uint32_t>(units),
                                     static_cast<std::uint32_t>(scale), decimals, end)
                    : UnitsBackwards(units, scale, decimals, end);
  if (value < 0 && units != 0) {
    *--start = '-';
  }
  return start;
}

void AppendDecimal(std::string& out, double value, int decimals) {
  std::array<char, MostDecimalLength> text;
  char* const end = text.data() + text.size();
  out.append(DecimalBackwards(value, decimals, end), end);
}

// A slot keeps its text ending in the middle of its bytes.
std::string_view DecimalCache::Text(double value, int decimals) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15ULL) >> 58U];
  if (slot.decimals != decimals || !(slot.value == value)) {
    slot.value = value;
    slot.decimals = decimals;
    char* const end = slot.text.data() + MostDecimalLength;
    slot.start =
        static_cast<std::size_t>(DecimalBackwards(value, decimals, end) - slot.text.data());
  }
  return {slot.text.data() + slot.start, MostDecimalLength - slot.start};
}

std::string DecimalText(double value, int decimals) {
  std::string text;
  AppendDecimal(text, value, decimals);
  return text;
}
