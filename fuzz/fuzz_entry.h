#pragma once

// The entry that libFuzzer calls with each input; the replay calls it too.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
