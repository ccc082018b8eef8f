#include "conversion/word_state.h"

WordCharBuffer WordChars;
WordTokenList WordTokens;
std::int32_t WordLength = 0;
bool CapitalNext = false;

void ResetWordState() {
  WordChars = {};
  WordTokens = {};
  WordLength = 0;
  CapitalNext = false;
}
