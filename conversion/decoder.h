#pragma once

// Morse to text: "." and "-" tokens closed by "/", words closed by one more
// "/", and every further "/" a sentence mark.

#include "conversion/word_state.h"

// Reads the next Morse word of the input into `keys` and sets WordLength;
// a word ends with its second "/" or with the end of the input after a
// token's "/". False when nothing but layout is left.
bool ReadMorseWord(WordKeyList& keys);
// Decodes the counted tokens of the word, at least one, into `text`.
void MorseWordToText(const WordKeyList& keys, WordTextBuffer& text);
