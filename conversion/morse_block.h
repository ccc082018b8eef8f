#pragma once

// The scan of Morse eight bytes at a time, where they are only dots, dashes
// and slashes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// Eight bytes of the input at once, as bit masks: bit i for byte i.
struct BlockSigns {
  unsigned dashes;
  unsigned slashes;
};

inline constexpr std::size_t BlockSize = 8;
// The masks take the bytes in their order in memory as the bits from the
// low end, as a little-endian load gives them; elsewhere every byte goes
// the byte-by-byte way.
inline constexpr bool ScansBlocks = std::endian::native == std::endian::little;

// Brings the lowest bit of each byte together, byte i to bit i.
constexpr unsigned GatherLowBits(std::uint64_t lowBits) {
  return static_cast<unsigned>((lowBits * 0x0102040810204080ULL) >> 56U);
}

// The signs of eight bytes that are all "-", "." or "/", found with 64-bit
// arithmetic; nothing when any other byte is among them. "-" "." and "/"
// are three bytes in a row: flipping the bits of "," makes them 1, 2 and 3.
// A block has no branch for each letter's end, which at random letter
// lengths the byte-by-byte way mispredicts at every letter.
inline std::optional<BlockSigns> SignsOfBlock(const char* bytes) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t HighBits = Ones * 0x80U;
  constexpr std::uint64_t LowSeven = Ones * 0x7FU;
  std::uint64_t block = 0;
  std::memcpy(&block, bytes, BlockSize);
  std::uint64_t x = block ^ (Ones * static_cast<unsigned char>(','));
  // The high bit of each byte: set where x is 4 or more, and where it is
  // not 0; the low seven bits cannot carry into the next byte.
  std::uint64_t fourOrMore = ((x & LowSeven) + Ones * 0x7CU) | x;
  std::uint64_t nonZero = ((x & LowSeven) + LowSeven) | x;
  if ((~fourOrMore & nonZero & HighBits) != HighBits) {
    return std::nullopt;
  }
  std::uint64_t dashes = x & ~(x >> 1U) & Ones;
  std::uint64_t slashes = x & (x >> 1U) & Ones;
  return BlockSigns{GatherLowBits(dashes), GatherLowBits(slashes)};
}
