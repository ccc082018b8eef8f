/*
 * Put alone moves the count and the kept prefix forward, while PutAt overwrites within both and
 * changes neither size.
 */
#include "memory_target.h"

#include <algorithm>

void MemoryTarget::Put(std::string_view bytes) {
  if (bytes_.size() < kept_) {
    // Kept 4 and 3 held, five bytes put add one byte here and five to the count.
    bytes_ += bytes.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), kept_ - bytes_.size())));
  }
  size_ += bytes.size();
}

void MemoryTarget::PutAt(std::uint64_t offset, std::string_view bytes) {
  if (offset + bytes.size() > size_) {
    throw std::logic_error("PutAt past the bytes put");
  }
  if (offset + bytes.size() > bytes_.size()) {
    throw std::logic_error("PutAt past the bytes kept");
  }
  bytes_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
}

void MemoryTarget::Refuse(Fault reason) { throw Refusal(std::string(WordsOf(reason))); }
