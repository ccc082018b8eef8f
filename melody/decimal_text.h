#pragma once

// Numbers as the picture formats write them: fixed decimals with a point,
// whatever the locale.

#include <string>

// Appends `value` with `decimals` digits (0 to 6) after the point, rounded
// half away from zero, trailing zeros and a trailing point left out ("12.5",
// "-3", "0"). A value of 10^18 units of the last decimal or more, far beyond
// any size of a picture, is written as that bound.
void AppendDecimal(std::string& out, double value, int decimals = 3);
std::string DecimalText(double value, int decimals = 3);

// The text of a number that repeats from call to call (the height of a line
// of glyphs), made again only when the number changes.
class RepeatedDecimal {
public:
  const std::string& Text(double value) {
    if (text_.empty() || value != value_) {
      value_ = value;
      text_.clear();
      AppendDecimal(text_, value);
    }
    return text_;
  }

private:
  double value_ = 0;
  std::string text_;
};
