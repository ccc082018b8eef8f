/*
 * Carries what the failure report and the failure line need: a kind name, a message and the place
 * of the failure, which the thrower passes in. An I/O failure makes its message from its number,
 * and keeps the system's cause and the channel beside it.
 */
#include "channels/failures.h"

#include <utility>

Exception::Exception(std::string message, std::uint32_t position)
    : message_(std::move(message)), position_(position) {}

std::string_view Exception::KindName() const { return "Exception"; }

EInOutError::EInOutError(std::int32_t errorNumber, platform::FailureCause cause,
                         std::uint32_t position, const TextChannel* channel)
    : Exception(IoErrorMessage(errorNumber), position), errorNumber_(errorNumber), cause_(cause),
      channel_(channel) {}

std::string_view EInOutError::KindName() const { return "EInOutError"; }

EOutOfMemory::EOutOfMemory(std::uint32_t position) : Exception("Out of memory", position) {}

std::string_view EOutOfMemory::KindName() const { return "EOutOfMemory"; }

std::string IoErrorMessage(std::int32_t errorNumber) {
  switch (errorNumber) {
  case 2:
    return "File not found";
  case 3:
    return "Invalid filename";
  case 4:
    return "Too many open files";
  case 5:
    return "File access denied";
  case 100:
    return "Read beyond end of file";
  case 101:
    return "Disk full";
  case 106:
    return "Invalid numeric input";
  // A number without words of its own is shown as it is: 29 gives "I/O error 29".
  default:
    return "I/O error " + std::to_string(errorNumber);
  }
}
