#include "channels/program_end.h"

#include "channels/failure_report.h"
#include "channels/failures.h"
#include "channels/text_channel.h"
#include "platform/platform.h"

#include <new>

namespace {

// Memory runs out deep inside the standard library; the report can only
// name the place where the failure reached the top.
[[gnu::noinline]] std::uint32_t PlaceOfThisCall() {
  return platform::ImageOffset(__builtin_return_address(0));
}

} // namespace

void EndProgram(std::int32_t status) { throw ProgramEnd(status); }

std::int32_t RunUntilEnd(void (*body)(), void (*cleanUp)(), void (*tell)(const Exception&)) {
  std::int32_t status = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    status = end.Status();
  } catch (const Exception& failure) {
    tell(failure);
    status = FailureStatus;
  } catch (const std::bad_alloc&) {
    tell(EOutOfMemory(PlaceOfThisCall()));
    status = FailureStatus;
  }
  cleanUp();
  // Nothing checks these any more: a failure here changes no status.
  CloseChannel(ConsoleInput);
  CloseChannel(ConsoleOutput);
  return status;
}

std::int32_t RunUntilEnd(void (*body)(), void (*cleanUp)()) {
  return RunUntilEnd(body, cleanUp, FailureReport);
}
