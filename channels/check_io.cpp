#include "channels/check_io.h"

#include "channels/failures.h"
#include "channels/text_channel.h"
#include "platform/platform.h"

void CheckIo() {
  if (PendingIoError == 0) {
    return;
  }
  std::int32_t errorNumber = PendingIoError;
  PendingIoError = 0;
  throw EInOutError(errorNumber, platform::ImageOffset(__builtin_return_address(0)));
}
