// The eight-byte scan of Morse against the plain rule, byte by byte: a block
// is scanned only when every byte is "-", "." or "/", and then bit i of each
// mask tells byte i. Every byte value is tried at every position, among
// neighbours of each kind.

#include "conversion/morse_block.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Signs = ".-/";

std::optional<BlockSigns> ByTheRule(const std::array<char, BlockSize>& bytes) {
  BlockSigns signs{0, 0};
  for (std::size_t i = 0; i < BlockSize; ++i) {
    switch (bytes[i]) {
    case '-':
      signs.dashes |= 1U << i;
      break;
    case '/':
      signs.slashes |= 1U << i;
      break;
    case '.':
      break;
    default:
      return std::nullopt;
    }
  }
  return signs;
}

std::string Shown(const std::array<char, BlockSize>& bytes) {
  std::string shown;
  for (char byte : bytes) {
    shown += std::to_string(static_cast<unsigned char>(byte)) + " ";
  }
  return shown;
}

TEST(MorseBlock, EveryByteAtEveryPositionAmongEachKindOfNeighbour) {
  for (std::size_t position = 0; position < BlockSize; ++position) {
    for (std::size_t fill = 0; fill < Signs.size(); ++fill) {
      for (int value = 0; value < 256; ++value) {
        std::array<char, BlockSize> bytes{};
        for (std::size_t i = 0; i < BlockSize; ++i) {
          bytes[i] = Signs[(fill + i) % Signs.size()];
        }
        bytes[position] = static_cast<char>(value);
        std::optional<BlockSigns> scanned = SignsOfBlock(bytes.data());
        std::optional<BlockSigns> expected = ByTheRule(bytes);
        ASSERT_EQ(scanned.has_value(), expected.has_value()) << Shown(bytes);
        if (expected) {
          EXPECT_EQ(scanned->dashes, expected->dashes) << Shown(bytes);
          EXPECT_EQ(scanned->slashes, expected->slashes) << Shown(bytes);
        }
      }
    }
  }
}

// Every block of the three signs alone: 3^8 of them.
TEST(MorseBlock, EveryBlockOfSignsGivesItsMasks) {
  std::array<std::size_t, BlockSize> digits{};
  for (int count = 0; count < 6561; ++count) {
    std::array<char, BlockSize> bytes{};
    for (std::size_t i = 0; i < BlockSize; ++i) {
      bytes[i] = Signs[digits[i]];
    }
    std::optional<BlockSigns> scanned = SignsOfBlock(bytes.data());
    ASSERT_TRUE(scanned.has_value()) << Shown(bytes);
    EXPECT_EQ(scanned->dashes, ByTheRule(bytes)->dashes) << Shown(bytes);
    EXPECT_EQ(scanned->slashes, ByTheRule(bytes)->slashes) << Shown(bytes);
    for (std::size_t i = 0; i < BlockSize && ++digits[i] == Signs.size(); ++i) {
      digits[i] = 0;
    }
  }
}

} // namespace
