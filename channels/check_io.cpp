#include "channels/check_io.h"

#include "channels/failures.h"
#include "platform/platform.h"

void RaisePendingIoError() {
  std::int32_t errorNumber = PendingIoError;
  PendingIoError = 0;
  throw EInOutError(errorNumber, platform::ImageOffset(__builtin_return_address(0)));
}
