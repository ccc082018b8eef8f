#pragma once

// The elements of an SVG picture or the lines of a PDF content stream, built
// in place in a buffer of fixed size: numbers are written straight into it,
// so that a shape costs no allocation and no string's bookkeeping, and the
// shapes of many go to the output in one call.

#include "melody/decimal_text.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

class ElementText {
public:
  // Room for many elements: the devices gather their shapes here and hand
  // them on together.
  static constexpr std::size_t Capacity = 8192;
  // Far more than the longest shape: fixed words, a part's name, an id and a
  // few numbers.
  static constexpr std::size_t MostShape = 512;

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

  // The digits are written to the middle of a scratch area and copied as a
  // block of fixed size, which needs no call of memcpy; the bytes after them
  // land in the free space, where the next piece overwrites them.
  ElementText& Number(double value, int decimals) {
    std::array<char, 2 * MostDecimalLength> scratch;
    char* const end = scratch.data() + MostDecimalLength;
    return AddShort(DecimalBackwards(value, decimals, end), end);
  }

  // A piece of at most MostDecimalLength bytes from `start` to `end`, with
  // MostDecimalLength bytes readable from `start` (a number's text, or a
  // DecimalCache's).
  ElementText& AddShort(std::string_view piece) {
    return AddShort(piece.data(), piece.data() + piece.size());
  }
  ElementText& AddShort(const char* start, const char* end) {
    Room(MostDecimalLength);
    std::memcpy(text_.data() + size_, start, MostDecimalLength);
    size_ += static_cast<std::size_t>(end - start);
    return *this;
  }

  std::string_view View() const { return {text_.data(), size_}; }
  std::size_t Free() const { return Capacity - size_; }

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
