/*
 * Looks a notation's name up, its index in MorseNotationNames being its enum value.
 */
#include "inputs/morse_notation.h"

std::optional<MorseNotation> MorseNotationNamed(std::string_view name) {
  for (std::size_t k = 0; k < MorseNotationNames.size(); ++k) {
    if (MorseNotationNames[k] == name) {
      return static_cast<MorseNotation>(k);
    }
  }
  return std::nullopt;
}
