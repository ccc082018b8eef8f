#pragma once

// An output target on a buffered channel: bytes put go through the
// channel like every other output (in blocks where the channel writes in
// blocks), and a write back into them reaches the file in place, or the
// channel where they are still held.

#include "channels/output_target.h"
#include "channels/text_channel.h"

#include <cstdint>
#include <string_view>

class ChannelTarget final : public OutputTarget {
public:
  // `shownName` names the output in a failure line; both must outlive the
  // target.
  ChannelTarget(TextChannel& channel, std::string_view shownName)
      : channel_(channel), shownName_(shownName) {}

  void Put(std::string_view bytes) override;
  void PutAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t Size() const override { return size_; }
  [[noreturn]] void Refuse(Fault reason) override;

private:
  TextChannel& channel_;
  std::string_view shownName_;
  std::uint64_t size_ = 0;
};
