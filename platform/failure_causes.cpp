/*
 * Sorts a bare Windows error number into a failure cause by a linear search of one constant table;
 * on Linux, CauseOf comes here only for failures that carry no errno, such as InvalidHandle for a
 * closed standard stream.
 */
#include "platform/platform.h"

#include <array>

namespace platform {

namespace {

struct NumberCause {
  ErrorNumber number;
  // A row left unfilled would read as number 0 with NoSuchFile, the first kind.
  FailureKind kind;
};

// Windows error numbers, which the channels use for their own failures on
// every system.
constexpr std::array<NumberCause, 18> NumberCauses{{
    {FileNotFound, FailureKind::NoSuchFile},
    {PathNotFound, FailureKind::NoSuchFile},
    {TooManyOpenFiles, FailureKind::TooManyFilesOpen},
    {AccessDenied, FailureKind::PermissionDenied},
    {InvalidHandle, FailureKind::StreamClosed},
    {19, FailureKind::ReadOnlyFileSystem}, // ERROR_WRITE_PROTECT
    {SharingViolation, FailureKind::InUse},
    {33, FailureKind::InUse},   // ERROR_LOCK_VIOLATION
    {39, FailureKind::NoSpace}, // ERROR_HANDLE_DISK_FULL
    {DiskFull, FailureKind::NoSpace},
    {123, FailureKind::InvalidName},  // ERROR_INVALID_NAME
    {206, FailureKind::InvalidName},  // ERROR_FILENAME_EXCED_RANGE
    {223, FailureKind::FileTooLarge}, // ERROR_FILE_TOO_LARGE
    {BrokenPipe, FailureKind::ReaderGone},
    {PipeClosed, FailureKind::ReaderGone},
    {1117, FailureKind::InputOutput}, // ERROR_IO_DEVICE
    {23, FailureKind::InputOutput},   // ERROR_CRC
    {30, FailureKind::InputOutput},   // ERROR_READ_FAULT
}};

} // namespace

FailureCause CauseOfShownNumber(ErrorNumber number) {
  for (const NumberCause& cause : NumberCauses) {
    // The match is exact, so a number still packed with its errno finds no row: ENOENT as 131074
    // (2 << 16 | 2) would give Other.
    if (cause.number == number) {
      return {cause.kind, number};
    }
  }
  // GeneralFailure, 31, has no row and ends here as Other with 31.
  return {FailureKind::Other, number};
}

} // namespace platform
