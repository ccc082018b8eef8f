#include "program/run_program.h"

#include "channels/failure_report.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"
#include "conversion/driver.h"
#include "conversion/failure_lines.h"
#include "platform/platform.h"

std::int32_t RunProgram(const RunRequest& request) {
  platform::PrepareProcess();
  ResetChannels();
  ResetConversion();
  Request = request;
  bool dialogue = request.direction == Direction::Asked;
  return RunUntilEnd(RunConversion, CleanUpConversion,
                     dialogue ? FailureReport : TellFailureOnOneLine);
}
