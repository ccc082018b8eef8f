#pragma once

// The ways a Morse text is written, for the key that a run writes and the
// Morse that it reads: a letter's code followed by "/" and a word by one
// more; letters apart by a blank and words by " / "; or one letter a line
// and a blank line between words.

#include <array>
#include <optional>
#include <string_view>

enum class MorseNotation { Slashes, Spaces, Lines };

inline constexpr std::array<std::string_view, 3> MorseNotationNames{"slashes", "spaces", "lines"};

std::optional<MorseNotation> MorseNotationNamed(std::string_view name);
