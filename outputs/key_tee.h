#pragma once

// The Morse that a run reads, written to its key as it goes to the decoder:
// the slash notation that the input's reader makes, in the key's notation.

#include "channels/text_channel.h"
#include "outputs/key_writer.h"

class KeyTee final : public ByteSource {
public:
  KeyTee(ByteSource& reader, KeyWriter& key) : reader_(reader), key_(key) {}

  platform::ErrorNumber Read(char* buffer, std::uint32_t capacity,
                             std::uint32_t& delivered) override {
    platform::ErrorNumber failure = reader_.Read(buffer, capacity, delivered);
    if (failure == 0) {
      key_.Put({buffer, delivered});
    }
    return failure;
  }

private:
  ByteSource& reader_;
  KeyWriter& key_;
};
