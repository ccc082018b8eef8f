#pragma once

// The forms of well-formed UTF-8, for every reader of text and names.

#include <cstddef>
#include <string_view>

// What may follow a lead byte: the count of continuation bytes, and the
// range of the first of them. The narrower ranges leave out overlong forms,
// surrogates and code points above U+10FFFF.
struct SequenceForm {
  int continuations;
  unsigned char firstLow;
  unsigned char firstHigh;
};

constexpr SequenceForm FormOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return {1, 0x80, 0xBF};
  }
  if (lead == 0xE0) {
    return {2, 0xA0, 0xBF};
  }
  if (lead == 0xED) {
    return {2, 0x80, 0x9F};
  }
  if (lead >= 0xE1 && lead <= 0xEF) {
    return {2, 0x80, 0xBF};
  }
  if (lead == 0xF0) {
    return {3, 0x90, 0xBF};
  }
  if (lead >= 0xF1 && lead <= 0xF3) {
    return {3, 0x80, 0xBF};
  }
  if (lead == 0xF4) {
    return {3, 0x80, 0x8F};
  }
  return {0, 0, 0};
}

// The length of the well-formed sequence of two to four bytes at the start
// of `text`, or 0 where there is none.
constexpr std::size_t WellFormedSequenceAt(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  SequenceForm form = FormOf(static_cast<unsigned char>(text[0]));
  if (form.continuations == 0 || text.size() <= static_cast<std::size_t>(form.continuations)) {
    return 0;
  }
  unsigned char low = form.firstLow;
  unsigned char high = form.firstHigh;
  for (std::size_t k = 1; k <= static_cast<std::size_t>(form.continuations); ++k) {
    auto byte = static_cast<unsigned char>(text[k]);
    if (byte < low || byte > high) {
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return static_cast<std::size_t>(form.continuations) + 1;
}
