#pragma once

#include "channels/failures.h"

#include "channels/text_channel.h"

// Shows a failure that ended the run, on standard output, after whatever
// the console's output channel still holds. A failure of these writes is
// ignored.
void FailureReport(TextChannel& consoleOutput, const Exception& failure);
