/*
 * Passes each fuzzer input unchanged to FuzzWholeRun in its Morse-to-text mode.
 */
#include "fuzz/fuzz_entry.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWholeRun(FuzzedMode::MorseToText, data, size);
  return 0;
}
