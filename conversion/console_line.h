#pragma once

#include "channels/text_channel.h"

#include <string_view>

// Writes one message line to the console, checked.
void WriteConsoleLine(TextChannel& consoleOutput, std::string_view text);
