/*
 * Throws the exit status as a ProgramEnd for RunUntilEnd to catch.
 */
#include "channels/program_end.h"

#include "platform/platform.h"

std::uint32_t PlaceOfThisCall() { return platform::ImageOffset(__builtin_return_address(0)); }

void EndProgram(std::int32_t status) { throw ProgramEnd(status); }
