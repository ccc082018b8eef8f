#pragma once

#include "channels/failures.h"

// Shows a failure that ended the run, on standard output, after whatever
// the console channel still holds. A failure of these writes is ignored.
void FailureReport(const Exception& failure);
