/*
 * Finds an alphabet by its exact, case-sensitive name.
 */
#include "conversion/alphabet.h"

std::optional<AlphabetName> AlphabetNamed(std::string_view name) {
  for (std::size_t k = 0; k < AlphabetNames.size(); ++k) {
    if (AlphabetNames[k] == name) {
      // AlphabetNames must keep the enum's order: index 2 is Czech.
      return static_cast<AlphabetName>(k);
    }
  }
  return std::nullopt;
}
