// Numbers as the pictures write them.

#include "melody/decimal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DecimalText, FixedDecimalsWithoutTrailingZeros) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5, 3, "12.5"},
      {-3, 3, "-3"},
      {0, 3, "0"},
      {1.23456, 3, "1.235"},
      {-0.0001, 3, "0"},
      {57.5, 2, "57.5"},
      {100, 2, "100"},
      {0.0175, 6, "0.0175"},
      {1e12, 2, "1000000000000"},
      // Hundredths, as the pictures write their positions.
      {3.07, 2, "3.07"},
      {2.3, 2, "2.3"},
      {-41.99, 2, "-41.99"},
      {0.01, 2, "0.01"},
      // Halves of the last place round away from zero.
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {2.5, 0, "3"},
      {0.5, 1, "0.5"},
      {0.05, 1, "0.1"},
      {1.0000004, 6, "1"},
      {7, 0, "7"},
      {123456.789, 6, "123456.789"},
      // Far beyond a picture: the bound of 10^18 units.
      {1e300, 2, "10000000000000000"},
      {-1e300, 0, "-1000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalText(c.value, c.decimals), c.text) << c.value;
  }
}

} // namespace
