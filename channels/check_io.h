#pragma once

// Run after every channel operation: a pending error ends the run with the
// failure report. Never inlined, and the build never turns a call of it into
// a jump, so that its return address is the place of the check that found
// the error, which the report shows.
[[gnu::noinline]] void CheckIo();
