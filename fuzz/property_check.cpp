/*
 * Ends a fuzz run with a readable message when a property does not hold. RequireEqual returns
 * where both texts agree; otherwise it cuts both at one offset and hands the rest to FailProperty.
 * That passes them through Shown, prints them on standard error and aborts.
 */
#include "fuzz/property_check.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t ShownBytes = 400;
constexpr std::size_t ContextBytes = 40;

} // namespace

std::string Shown(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes.substr(0, ShownBytes)) {
    auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F && byte != '\\') {
      shown.push_back(byte);
    } else {
      // Room for the four characters of an escape and the ending zero; the unsigned value keeps
      // every byte at two hex digits.
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", value);
      shown += escaped.data();
    }
  }
  if (bytes.size() > ShownBytes) {
    shown += "... (" + std::to_string(bytes.size()) + " bytes)";
  }
  return shown;
}

void FailProperty(std::string_view property, std::string_view expected, std::string_view actual) {
  std::fprintf(stderr,
               "\nmorsenotes fuzz property failed: %.*s\n  expected: \"%s\"\n  actual:   \"%s\"\n",
               static_cast<int>(property.size()), property.data(), Shown(expected).c_str(),
               Shown(actual).c_str());
  std::abort();
}

void RequireEqual(std::string_view property, std::string_view expected, std::string_view actual) {
  if (expected == actual) {
    return;
  }
  std::size_t common = 0;
  while (common < expected.size() && common < actual.size() && expected[common] == actual[common]) {
    ++common;
  }
  // A first difference at byte 100 shows both texts from byte 60, one at byte 30 from byte 0.
  std::size_t from = common > ContextBytes ? common - ContextBytes : 0;
  std::string where = std::string(property) + " (shown from byte " + std::to_string(from) + ")";
  FailProperty(where, expected.substr(from), actual.substr(from));
}
