#pragma once

// Run after every channel operation: a pending error ends the run with the
// failure report. Never inlined, so that the position in the report is the
// place of the check that found the error.
[[gnu::noinline]] void CheckIo();
