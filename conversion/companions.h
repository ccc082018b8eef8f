#pragma once

// What goes along with the notes of a run with a direction: the key, the
// plain Morse of every token, and the melody, the events of every note
// letter, passed-through character and "/". The converter hands them each
// token only while one of them is on, so that a run without them pays one
// test a token.

#include "conversion/melody_fan_out.h"
#include "conversion/word_state.h"

extern bool CompanionsOn;
extern MelodyFanOut Melody;

// Sets CompanionsOn from the key and the melody outputs of the run.
void StartCompanions();
// A token, as its Morse code and as the notes written for it, and its "/".
void HandTokenToCompanions(const MorseToken& code, const MorseToken& notes);
// The "/" that ends a word.
void HandWordEndToCompanions();
// The end of the notes: the key's line end and the melody's End.
void FinishCompanions();
void ResetCompanions();
