#pragma once

// What goes along with the notes of a run with a direction: the key, the
// plain Morse of every token, and the melody, the events of every note
// letter, passed-through character and "/". The converter hands them each
// token only while one of them is on, so that a run without them pays one
// test a token.

#include "conversion/encoder.h"
#include "conversion/melody_fan_out.h"
#include "conversion/word_state.h"

extern bool CompanionsOn;
extern MelodyFanOut Melody;

// Sets CompanionsOn from the key and the melody outputs of the run.
void StartCompanions();
// A word, as its characters and as the notes written for it: each token
// with its "/", and the "/" that ends the word.
void HandWordToCompanions(const WordCharBuffer& chars, const WordNotes& notes);
// The end of the notes: the key's line end and the melody's End.
void FinishCompanions();
void ResetCompanions();
