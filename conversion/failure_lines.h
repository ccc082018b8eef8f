#pragma once

// How a run with a direction tells a failure: on one line of standard error
// (see channels/failure_line.h), in place of the dialogue's report.

#include "channels/failures.h"

// An input or output failure names the file whose channel failed; running
// out of memory names none.
void TellFailureOnOneLine(const Exception& failure);
