/*
 * Builds the exact console text that a run is compared with, checks a failure report against its
 * fixed frame, and makes raw bytes readable. The functions keep no state.
 */
#include "console_text.h"

#include <array>
#include <cstddef>
#include <cstdio>

std::string QuestionLine() {
  return "Chces-li prekladat z textu do morzeovky, napis \"DO M\" a enter. "
         "V opacnem pripade napis \"Z M\" a enter\r\n";
}

bool IsFailureReport(std::string_view console, std::string_view module, std::string_view message) {
  std::string head = "Exception EInOutError in module " + std::string(module) + " at ";
  std::string tail = ".\n" + std::string(message) + "\r\n";
  constexpr std::size_t PositionDigits = 8;
  // The exact length comes first: it keeps head and tail from overlapping in a short text and puts
  // the eight position characters inside the view.
  if (console.size() != head.size() + PositionDigits + tail.size() || !console.starts_with(head) ||
      !console.ends_with(tail)) {
    return false;
  }
  std::string_view position = console.substr(head.size(), PositionDigits);
  return position.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// Control bytes shown as \xHH, so that a difference can be read in a log.
std::string Printable(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes) {
    // A plain char may be negative, and would then print as a sign-extended number instead of two
    // hex digits.
    auto value = static_cast<unsigned char>(byte);
    if (value >= 32 && value < 127) {
      shown.push_back(byte);
    } else {
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", value);
      shown += escaped.data();
    }
  }
  return shown;
}
