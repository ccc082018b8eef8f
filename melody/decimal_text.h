#pragma once

// Numbers as the picture formats write them: fixed decimals with a point,
// whatever the locale.

#include <string>

// `value` with `decimals` digits after the point, trailing zeros and a
// trailing point left out ("12.5", "-3", "0").
std::string DecimalText(double value, int decimals = 3);
