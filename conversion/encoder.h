#pragma once

// Text to Morse notes: a word of text becomes Morse tokens, and every dot
// and dash of a token a note letter of the "noty" font.

#include "conversion/word_state.h"

#include <cstdint>

// The whole state of the note generator; 0 at the start of every run.
extern std::uint32_t RandomState;

// Reads the next word of the input, upper-cased, into `chars` and sets
// WordLength. False when only blanks, or nothing, are left.
bool ReadTextWord(WordCharBuffer& chars);
// Gives each counted character of the word its token.
void TextWordToMorse(const WordCharBuffer& chars, WordTokenList& tokens);
// Each dot becomes a lower-case note letter, each dash an upper-case one.
MorseToken MorseToNotes(MorseToken token);
// A whole number from 0 to n - 1; advances the generator by one step.
std::uint32_t RandomBelow(std::uint32_t n);
