/*
 * Sorts a failure by its dynamic type to choose the text and whether WriteFailureLine gets a file
 * name.
 */
#include "conversion/failure_lines.h"

#include "channels/failure_line.h"
#include "channels/text_channel.h"
#include "conversion/run_files.h"

#include <string>

void TellFailureOnOneLine(const Exception& failure) {
  if (dynamic_cast<const EOutOfMemory*>(&failure) != nullptr) {
    WriteFailureLine({}, "Out of memory.");
    return;
  }
  // PendingIoChannel must still be the failed channel's when this runs.
  std::string_view name = dynamic_cast<const EInOutError*>(&failure) != nullptr
                              ? ShownNameOf(PendingIoChannel)
                              : std::string_view{};
  // The words of the report's second line, full stop included.
  const std::string& message = failure.Message();
  // The empty test comes first, since back() needs a character; "Disk full" gains a stop, "Disk
  // full." does not.
  bool needsFullStop = !message.empty() && message.back() != '.';
  WriteFailureLine(name, needsFullStop ? message + "." : message);
}
