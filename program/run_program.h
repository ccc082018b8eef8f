#pragma once

#include <cstdint>

// One whole run of the program, from fresh state to its end; returns the
// exit status. Runs may follow one another in one process.
std::int32_t RunProgram();
