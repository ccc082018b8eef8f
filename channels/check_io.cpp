/*
 * Copies and clears the pending error before throwing, so that the same failure is not raised
 * twice.
 */
#include "channels/check_io.h"

#include "channels/failures.h"
#include "platform/platform.h"

void RaisePendingIoError(IoStatus& io) {
  std::int32_t errorNumber = io.PendingIoError;
  io.PendingIoError = 0;
  throw EInOutError(errorNumber, io.PendingCause,
                    platform::ImageOffset(MORSENOTES_RETURN_ADDRESS()), io.channel);
}
