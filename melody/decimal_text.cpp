#include "melody/decimal_text.h"

#include <array>
#include <charconv>
#include <string_view>

std::string DecimalText(double value, int decimals) {
  // Room for the 309 digits of the largest double and the decimals.
  std::array<char, 400> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                  std::chars_format::fixed, decimals)
                        .ptr;
  std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
  if (text.find('.') != std::string_view::npos) {
    text = text.substr(0, text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
      text.remove_suffix(1);
    }
  }
  return text == "-0" ? std::string("0") : std::string(text);
}
