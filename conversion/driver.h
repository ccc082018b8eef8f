#pragma once

#include "channels/text_channel.h"
#include "conversion/run_request.h"

#include <string>

extern TextChannel OutputFile;
// The last line read at the mode prompt.
extern std::string ModeAnswer;

// Puts every piece of conversion state back as at the start of a run.
void ResetConversion();
// A whole conversion of the Request, from opening the files to the end of
// the program: the dialogue, or a run with its direction given.
void RunConversion();
// Releases the files at the end of a run; an unfinished output is taken back.
void CleanUpConversion();
