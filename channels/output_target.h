#pragma once

// Where a melody output writes its bytes. Every call is checked: a failure
// ends the run like any other failed write, and the run takes the file back.

#include "channels/failure_kinds.h"

#include <cstdint>
#include <string_view>

class OutputTarget {
public:
  virtual ~OutputTarget() = default;

  // Appends the bytes.
  virtual void Put(std::string_view bytes) = 0;
  // Overwrites bytes already put, starting `offset` bytes from the start of
  // the file: for a size or a table that is known only at the end.
  virtual void PutAt(std::uint64_t offset, std::string_view bytes) = 0;
  // The count of bytes put so far.
  virtual std::uint64_t Size() const = 0;
  // Ends the run as a failure of this output, for a reason of its format
  // ("the melody is too long for a MIDI track"); the run takes it back.
  [[noreturn]] virtual void Refuse(Fault reason) = 0;
};
