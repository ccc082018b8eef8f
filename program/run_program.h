#pragma once

#include "outputs/run_request.h"

#include <cstdint>

// One whole run of the program, from fresh state to its end; returns the
// exit status. Runs may follow one another in one process, which the host
// prepares once (platform::PrepareProcess) before the first. With no
// request the run is the dialogue.
std::int32_t RunProgram(const RunRequest& request = {});
