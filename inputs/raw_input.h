#pragma once

// The input as it came, for a reader of a notation: the bytes read ahead
// to tell the notation, then the rest of the file, read as the channel
// reads it.

#include "channels/text_channel.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>

class RawInput {
public:
  // `ended` where the look ahead met the end of the data.
  RawInput(std::string lookAhead, platform::Handle file, bool ended)
      : lookAhead_(std::move(lookAhead)), file_(file), ended_(ended) {}

  platform::ErrorNumber Read(char* buffer, std::uint32_t capacity, std::uint32_t& delivered);

private:
  std::string lookAhead_;
  std::size_t taken_ = 0;
  platform::Handle file_;
  bool ended_;
};
