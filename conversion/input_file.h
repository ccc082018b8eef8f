#pragma once

// "vstup.txt", read by the converters one character at a time. Every read
// and every end test is checked.

#include "channels/text_channel.h"

extern TextChannel InputFile;

FetchedChar ReadInputChar();
bool InputAtEnd();
