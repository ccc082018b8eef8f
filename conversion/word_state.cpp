/*
 * Keeps the current word in six globals, which one call sets back to their starting values.
 */
#include "conversion/word_state.h"

WordCharBuffer WordChars;
WordTokenList WordTokens;
WordKeyList WordKeys;
WordTextBuffer WordText;
std::int32_t WordLength = 0;
bool CapitalNext = false;

void ResetWordState() {
  WordChars = {};
  WordTokens = {};
  WordKeys = {};
  WordText = {};
  WordLength = 0;
  CapitalNext = false;
}
