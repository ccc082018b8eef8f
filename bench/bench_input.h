#pragma once

// Inputs for the benchmark: running text of words of 1 to 12 letters,
// numbers, punctuation, blanks and line breaks, or the Morse notation of
// such text. The same kind, size and seed always give the same bytes.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

enum class InputKind { Text, Morse };

std::optional<InputKind> InputKindNamed(std::string_view name);

// Writes exactly `size` bytes to `out`; false when writing failed.
bool WriteBenchInput(InputKind kind, std::uint64_t size, std::uint64_t seed, std::FILE* out);
