/*
 * Hands out the look-ahead bytes first, then the file's; one call never mixes the two, so it may
 * deliver less than the capacity before the end.
 */
#include "inputs/raw_input.h"

#include <algorithm>
#include <cstring>

platform::ErrorNumber RawInput::Read(char* buffer, std::uint32_t capacity,
                                     std::uint32_t& delivered) {
  if (taken_ < lookAhead_.size()) {
    delivered =
        static_cast<std::uint32_t>(std::min<std::size_t>(capacity, lookAhead_.size() - taken_));
    std::memcpy(buffer, lookAhead_.data() + taken_, delivered);
    taken_ += delivered;
    return 0;
  }
  if (ended_) {
    delivered = 0;
    return 0;
  }
  return platform::ReadBytes(file_, buffer, capacity, delivered);
}
