#pragma once

// What a score that keeps the pictures' layout learns of it: where each
// system and each A4 page starts, told once it is known for good, in the
// order of the measures.

#include <cstdint>

class LayoutListener {
public:
  virtual ~LayoutListener() = default;
  // A system other than the first starts at measure `measure` (from 1), on
  // a new page where `newPage` says so.
  virtual void SystemStarts(std::uint64_t measure, bool newPage) = 0;
};
