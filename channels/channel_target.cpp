/*
 * Puts bytes through the channel, checking for a pending error after each operation, so that size_
 * counts only bytes whose put passed its check.
 */
#include "channels/channel_target.h"

#include "channels/check_io.h"
#include "channels/checked_io.h"
#include "channels/failure_line.h"

void ChannelTarget::Put(std::string_view bytes) {
  PutStatement(channel_, bytes);
  CheckIo(channel_);
  size_ += bytes.size();
}

void ChannelTarget::PutAt(std::uint64_t offset, std::string_view bytes) {
  ::PutAt(channel_, offset, bytes, size_);
  CheckIo(channel_);
}

void ChannelTarget::Refuse(Fault reason) { StopWithFailureLine(shownName_, {reason}); }
