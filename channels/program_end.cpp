/*
 * Ends a run by throwing its status up to RunUntilEnd.
 */
#include "channels/program_end.h"

#include "platform/platform.h"

std::uint32_t PlaceOfThisCall() { return platform::ImageOffset(MORSENOTES_RETURN_ADDRESS()); }

void EndProgram(std::int32_t status) { throw ProgramEnd(status); }
