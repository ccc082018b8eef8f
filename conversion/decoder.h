#pragma once

// Morse to text: "." and "-" tokens closed by "/", words closed by one more
// "/", and every further "/" a sentence mark.

#include "conversion/alphabet.h"
#include "conversion/input_file.h"
#include "conversion/word_state.h"

// Reads the next Morse word of the input into the word's WordKeys and sets
// its WordLength; a word ends with its second "/" or with the end of the
// input after a token's "/". False when nothing but layout is left.
bool ReadMorseWord(InputText& input, WordState& word);
// Decodes the counted tokens of the word, at least one, into its WordText,
// a character each; a sentence mark sets CapitalNext, and a capital clears
// it.
void MorseWordToText(WordState& word);
// The same in an alphabet of the run's choosing, whose signs may decode to
// several characters: the text's length is WordTextLength.
void MorseWordToText(WordState& word, AlphabetName alphabet);
