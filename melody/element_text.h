#pragma once

// One element of an SVG picture or one line of a PDF content stream, built
// in place in a buffer of fixed size: its numbers are written straight into
// it, so that a shape costs no allocation and no string's bookkeeping.

#include "melody/decimal_text.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

class ElementText {
public:
  // Far more than the longest element: fixed words, a part's name, an id
  // and a few numbers.
  static constexpr std::size_t Capacity = 512;

  void Clear() { size_ = 0; }

  ElementText& Add(std::string_view piece) {
    Room(piece.size());
    std::memcpy(text_.data() + size_, piece.data(), piece.size());
    size_ += piece.size();
    return *this;
  }

  ElementText& Add(char byte) {
    Room(1);
    text_[size_++] = byte;
    return *this;
  }

  ElementText& Number(double value, int decimals) {
    std::array<char, MostDecimalLength> digits;
    char* const end = digits.data() + digits.size();
    return Add(std::string_view(DecimalBackwards(value, decimals, end), end));
  }

  std::string_view View() const { return {text_.data(), size_}; }

private:
  // An element longer than the capacity is a fault of the program.
  void Room(std::size_t count) const {
    if (count > Capacity - size_) {
      std::abort();
    }
  }

  std::array<char, Capacity> text_;
  std::size_t size_ = 0;
};
