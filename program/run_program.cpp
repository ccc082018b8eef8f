#include "program/run_program.h"

#include "channels/program_end.h"
#include "channels/text_channel.h"
#include "conversion/driver.h"
#include "platform/platform.h"

std::int32_t RunProgram() {
  platform::PrepareProcess();
  ResetChannels();
  ResetConversion();
  return RunUntilEnd(RunConversion, CleanUpConversion);
}
